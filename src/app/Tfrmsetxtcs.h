/*
 * Declares the parameter dialog that registerInstalledWindows builds for
 * Menu_system_xtcs_setClick. Its widgets are public pointers and each page has its own save slot,
 * while savePage takes the write itself as a callable that answers with a ParameterRefusal.
 * Between events the dialog keeps just two values of its own, the preview image and the reader
 * flag.
 */
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

#include "app/SystemParameters.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zorvik {

// "系统参数设置": the settings row in five pages, each saving its own columns.
class Tfrmsetxtcs : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetxtcs(QWidget* parent = nullptr);
    ~Tfrmsetxtcs() override;

    QTabWidget* PageControl1;
    QLineEdit *Edtsoftname, *Edttsg_name;
    QLineEdit *Edtbookfakuan, *Edtqikanfakuan;
    QComboBox* Cmbsearch_fs;
    QCheckBox* chk1;
    QLineEdit *bookid_len_Edt, *Edtbookid_first, *qikanid_len_Edt, *Edtqikanid_first, *readerid_len_Edt,
        *Edtreaderid_first;
    QCheckBox *Chk_auto_bookid, *Chk_auto_qikanid, *Chk_auto_readerid;
    QLabel* Image1;
    QLineEdit* PicEdt;
    QPushButton *PicSearchBtn, *RestorePicBtn;
    QCheckBox* Chk_IC_Read;
    QComboBox *Cmbckh, *Cmbbtl;
    QPushButton *BtnTest, *Btn_IC_Save, *BitBtn2;
    QPushButton *Btn_Tab1_Save, *Btn_Tab2_Save, *Btn_Tab3_Save, *Btn_Tab4_Save;
    QPushButton *Btn_Tab1_Exit, *Btn_Tab2_Exit, *Btn_Tab3_Exit, *Btn_Tab4_Exit;

    // QImage shares its pixels until one copy is changed, so returning it by value is cheap and
    // painting on the result leaves preview_ as it was.
    QImage preview() const { return preview_; }

public slots:
    void Btn_Tab1_SaveClick();
    void Btn_Tab2_SaveClick();
    void Btn_Tab3_SaveClick();
    void Btn_Tab4_SaveClick();
    void Btn_IC_SaveClick();
    void PicSearchBtnClick();
    void RestorePicBtnClick();
    void Image1DblClick();
    void Chk_IC_ReadClick();
    void BtnTestClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // In Qt accept() and reject() both end in done(), and QDialog's own closeEvent calls reject(),
    // so one closing can pass through closeEvent and done.
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void load();
    void setPreview(const QImage& image);
    void closeReader();
    void remind(const QString& text);
    bool savePage(const std::function<ParameterRefusal()>& save, const QString& success);
    // The speed typed in Cmbbtl; false after showing the conversion error.
    bool typedSpeed(int* speed);
    void focusField(const QString& name);

    QImage preview_;
    bool readerClosed_ = false;
};

} // namespace zorvik
