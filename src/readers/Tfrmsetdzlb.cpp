/*
 * Two reader code tables, categories and departments, are described here as data for the shared
 * CodeTableWindow and CodeTableDialog. The classes add no logic of their own: a window passes its
 * table and grid layout to the base constructor, and its createDialog supplies the dialog that
 * fits it. Window and dialog are given the same add-mode variable, which ties the two together.
 * The loan limits are listed once, and both the category grid and the category dialog take their
 * entries from that list.
 */
#include "readers/Tfrmsetdzlb.h"

#include "readers/ReaderCodeTables.h"
#include "shared/state.h"

namespace zorvik {

namespace {
// column is the field in the category table, edit the object name of the input in the dialog.
// label serves as grid caption, as dialog label and as part of the message for a missing value.
struct Limit {
    const char* column;
    const char* edit;
    QString label;
};

const QList<Limit>& limits()
{
    // Built on the first call and then shared by reference. The order here is the order of the
    // grid columns and of the dialog fields.
    static const QList<Limit> l = {
        {"ts_limit_bs", "Edt_ts_limit_bs", QStringLiteral("限借图书本数")},
        {"ts_limit_ts", "Edt_ts_limit_ts", QStringLiteral("图书限借天数")},
        {"ts_xjts", "Edt_ts_xjts", QStringLiteral("图书续借天数")},
        {"qk_limit_bs", "Edt_qk_limit_bs", QStringLiteral("限借期刊本数")},
        {"qk_limit_ts", "Edt_qk_limit_ts", QStringLiteral("期刊限借天数")},
        {"qk_xjts", "Edt_qk_xjts", QStringLiteral("期刊续借天数")},
    };
    return l;
}

CodeTableLayout categoryLayout()
{
    CodeTableLayout l{QStringLiteral("Tfrmsetdzlb"), QStringLiteral("读者类别设置"),
                      {{QStringLiteral("lbmc"), QStringLiteral("读者类别名称"), 110},
                       {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 80, true}}};
    // The limits follow lbmc and pyjm, so ts_limit_bs becomes the third column and qk_xjts the
    // eighth.
    for (const Limit& m : limits())
        l.columns.append({QLatin1String(m.column), m.label, 80, true});
    // These are addresses of shared variables, not copies of their values. Tfrmsetdzlb_add is
    // constructed with the same &DzlbAddMode, so a change here has to be made there too.
    l.addMode = &DzlbAddMode;
    l.pickForReader = &DzlbForReaderEdit;
    l.comboName = QStringLiteral("Cmbdzlx");
    return l;
}

CodeTableDialogLayout categoryDialogLayout()
{
    CodeTableDialogLayout l{QStringLiteral("Tfrmsetdzlb_add"), QStringLiteral("新增读者类别"), QStringLiteral("修改读者类别"),
                            {{QStringLiteral("读者类别名称"), QStringLiteral("Edtlbmc"), QStringLiteral("lbmc")},
                             {QStringLiteral("拼音简码"), QStringLiteral("Edtspell"), QStringLiteral("pyjm")}},
                            QStringLiteral("Edtlbmc"), QStringLiteral("Edtspell")};
    // The message is put together from the label: "限借图书本数" gives "请填写限借图书本数！".
    for (const Limit& m : limits())
        l.fields.append({m.label, QLatin1String(m.edit), QLatin1String(m.column), true,
                         QStringLiteral("请填写") + m.label + QStringLiteral("！")});
    return l;
}
CodeTableLayout departmentLayout()
{
    CodeTableLayout l{QStringLiteral("Tfrmsetdzbm"), QStringLiteral("读者单位或部门设置"),
                      {{QStringLiteral("bmmc"), QStringLiteral("单位或部门名称"), 190},
                       {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 150, true}}};
    l.addMode = &DzbmAddMode;
    l.pickForReader = &DzbmForReaderEdit;
    l.comboName = QStringLiteral("Cmbdwbm");
    return l;
}
} // namespace

Tfrmsetdzlb::Tfrmsetdzlb(QWidget* parent) : CodeTableWindow(readerCategoryTable(), categoryLayout(), parent) {}

CodeTableDialog* Tfrmsetdzlb::createDialog() { return new Tfrmsetdzlb_add(this); }

Tfrmsetdzlb_add::Tfrmsetdzlb_add(CodeTableWindow* window) : CodeTableDialog(window, categoryDialogLayout(), &DzlbAddMode) {}

Tfrmsetdzbm::Tfrmsetdzbm(QWidget* parent) : CodeTableWindow(departmentTable(), departmentLayout(), parent) {}

CodeTableDialog* Tfrmsetdzbm::createDialog() { return new Tfrmsetdzbm_add(this); }

// Edtbmmc and edtspell each occur twice, as the edit name of a field and again at the end of the
// layout, so a rename has to change both places. The small e differs from Edtspell in the category
// dialog.
Tfrmsetdzbm_add::Tfrmsetdzbm_add(CodeTableWindow* window)
    : CodeTableDialog(window,
                      {QStringLiteral("Tfrmsetdzbm_add"), QStringLiteral("新增读者部门"), QStringLiteral("修改读者部门"),
                       {{QStringLiteral("读者部门："), QStringLiteral("Edtbmmc"), QStringLiteral("bmmc")},
                        {QStringLiteral("拼音简码："), QStringLiteral("edtspell"), QStringLiteral("pyjm")}},
                       QStringLiteral("Edtbmmc"), QStringLiteral("edtspell")},
                      &DzbmAddMode)
{
}

} // namespace zorvik
