#pragma once

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;
class QMenu;

namespace zorvik {

struct GridKind;

// The column editor of a grid kind: moves captions between "shown" and "not
// shown", refuses to hide the kind's mandatory captions, saves is_show in one
// transaction and has the owning list lay its grid out again.
class FieldViewSet : public QDialog {
    Q_OBJECT
public:
    FieldViewSet(const GridKind& kind, std::function<void()> applyOwner, QWidget* parent = nullptr);

    QListWidget* shownList() const { return ListBox1; }
    QListWidget* hiddenList() const { return CheckList; }

public slots:
    void BitBtn1Click(); // hidden -> shown (ticked ones)
    void BitBtn2Click(); // shown -> hidden (selected ones)
    void BtnokClick();
    void SubMenu_Select_allClick();
    void SubMenu_UnSelect_allClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void load();
    void tickAll(bool ticked);
    QStringList captions(QListWidget* list) const;

    const GridKind& kind_;
    std::function<void()> applyOwner_;
    QListWidget* ListBox1;
    QListWidget* CheckList;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* Btnok;
    QPushButton* Btnclose;
    QMenu* popup_;
};

// The six editors by their window names.
class Tfrmbookfieldviewset : public FieldViewSet {
public:
    explicit Tfrmbookfieldviewset(std::function<void()> applyOwner, QWidget* parent = nullptr);
};
class Tfrmqikanfieldviewset : public FieldViewSet {
public:
    explicit Tfrmqikanfieldviewset(std::function<void()> applyOwner, QWidget* parent = nullptr);
};
class Tfrmreaderfieldviewset : public FieldViewSet {
public:
    explicit Tfrmreaderfieldviewset(std::function<void()> applyOwner, QWidget* parent = nullptr);
};
class Tfrmviewlentbookfieldset : public FieldViewSet {
public:
    explicit Tfrmviewlentbookfieldset(std::function<void()> applyOwner, QWidget* parent = nullptr);
};
class Tfrmviewlentqikanfieldset : public FieldViewSet {
public:
    explicit Tfrmviewlentqikanfieldset(std::function<void()> applyOwner, QWidget* parent = nullptr);
};
class Tfrmfakuanfieldviewset : public FieldViewSet {
public:
    explicit Tfrmfakuanfieldviewset(std::function<void()> applyOwner, QWidget* parent = nullptr);
};

// The editor of a kind by its table name ("book" ...); nullptr when unknown.
FieldViewSet* createFieldViewSet(const QString& table, std::function<void()> applyOwner, QWidget* parent = nullptr);

} // namespace zorvik
