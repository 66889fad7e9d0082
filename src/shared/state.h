#pragma once

// The program's shared state in memory, all in one place. Openers set a flag
// immediately before they open the dialog that reads it.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zorvik {

inline QString CurrentOperator;
inline QString SearchWhere;
inline QString HandoverKey;
inline QString LookupPage1;
inline QString LookupPage2;
inline QString LookupPage3;
inline QString CipherPassPhrase;
inline bool FromLockScreen = false;

// Which window opened the reader search dialog.
inline uint8_t ReaderSelectForLentBook = 0;
inline uint8_t ReaderSelectForLentQikan = 0;
inline uint8_t ReaderSelectForXujieBook = 0;
inline uint8_t ReaderSelectForXujieQikan = 0;
inline uint8_t ReaderSelectForHuanBook = 0;
inline uint8_t ReaderSelectForHuanQikan = 0;
inline uint8_t ReaderSelectForBookLost = 0;
inline uint8_t ReaderSelectForQikanLost = 0;
inline uint8_t ReaderSelectForYajin = 0;
inline uint8_t ReaderSelectForZhuangtai = 0;
inline uint8_t ReaderSelectForIdChange = 0;
inline uint8_t ReaderSelectForTuika = 0;

// Which window opened the reader pick list.
inline uint8_t ReaderPickForLentBook = 0;
inline uint8_t ReaderPickForLentQikan = 0;
inline uint8_t ReaderPickForXujieBook = 0;
inline uint8_t ReaderPickForXujieQikan = 0;
inline uint8_t ReaderPickForHuanBook = 0;
inline uint8_t ReaderPickForHuanQikan = 0;
inline uint8_t ReaderPickForBookLost = 0;
inline uint8_t ReaderPickForQikanLost = 0;
inline uint8_t ReaderPickForYajin = 0;
inline uint8_t ReaderPickForZhuangtai = 0;
inline uint8_t ReaderPickForIdChange = 0;
inline uint8_t ReaderPickForTuika = 0;

// Code-table windows opened in select mode from an editor.
inline bool KaibenForBookEdit = false;
inline bool KaibenForQikanEdit = false;
inline bool PlaceForBookEdit = false;
inline bool PlaceForQikanEdit = false;
inline bool YuzhongForBookEdit = false;
inline bool YuzhongForQikanEdit = false;
inline bool PublishForBookEdit = false;
inline bool PublishForQikanEdit = false;
inline bool BooklbForBookEdit = false;
inline bool BooklbForQikanEdit = false;
inline bool ZhouqiForQikanEdit = false;
inline bool DzlbForReaderEdit = false;
inline bool DzbmForReaderEdit = false;

// Add (1) or modify (0) for the edit dialogs.
inline uint8_t PlaceAddMode = 0;
inline uint8_t KaibenAddMode = 0;
inline uint8_t DzlbAddMode = 0;
inline uint8_t BooklbAddMode = 0;
inline uint8_t PublishAddMode = 0;
inline uint8_t DzbmAddMode = 0;
inline uint8_t YuzhongAddMode = 0;
inline uint8_t ZhouqiAddMode = 0;
inline uint8_t BookAddMode = 0;
inline uint8_t QikanAddMode = 0;
inline uint8_t ReaderAddMode = 0;

// Target of the search dialogs: 1 the list window's grid, 0 FDQuery1.
inline uint8_t BookSearchForManage = 0;
inline uint8_t QikanSearchForManage = 0;
inline uint8_t ReaderSearchForManage = 0;

inline uint8_t BookPickForBookLost = 0;
inline uint8_t QikanPickForQikanLost = 0;
inline uint8_t LentBookOneItem = 0;
inline uint8_t LentQikanOneItem = 0;
inline uint8_t YajinOneReader = 0;
inline uint8_t YajinFromReaderGrid = 0;
inline uint8_t ZhuangtaiFromReaderGrid = 0;
inline bool BookLostPrefilled = false;
inline bool QikanLostPrefilled = false;

// The one IC card reader connection of the program.
inline int IcDev = -1;
inline int IcCardSnr = 0;
inline int16_t IcStatus = 0;
inline QByteArray IcStatusBuf;

// Empties the texts at the end of the program.
inline void clearSharedTexts()
{
    for (QString* s : {&CurrentOperator, &SearchWhere, &HandoverKey, &LookupPage1, &LookupPage2,
                       &LookupPage3, &CipherPassPhrase})
        s->clear();
}

} // namespace zorvik
