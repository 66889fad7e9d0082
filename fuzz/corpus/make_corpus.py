#!/usr/bin/env python3
"""Writes the inputs the fuzz targets start from: a plain workbook and the
small files that once crashed the reader or made it take gigabytes (a part
inflating past its limit and millions of shared strings are left to the
tests, which make them in a moment: read under the fuzzer's checks they take
half a minute each).

    python3 fuzz/corpus/make_corpus.py
"""
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
NS = ' xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
HEADER_ROW = '<row r="1"><c t="s"><v>0</v></c><c t="inlineStr"><is><t>日期</t></is></c></row>'


def workbook(path, sheet, date1904=False, strings=None, styles=None, sheet_target="worksheets/sheet1.xml"):
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook{NS} xmlns:r="{REL[:-1]}">'
        + ('<workbookPr date1904="1"/>' if date1904 else "")
        + '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{REL}worksheet" Target="{sheet_target}"/>'
        f'<Relationship Id="rId2" Type="{REL}sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{REL}styles" Target="styles.xml"/></Relationships>',
        "xl/sharedStrings.xml": strings
        or f'<sst{NS}><si><t>编号</t></si><si><r><t>红</t></r><r><t>楼梦</t></r><rPh><t>x</t></rPh></si></sst>',
        "xl/styles.xml": styles
        or f'<styleSheet{NS}><numFmts><numFmt numFmtId="164" formatCode="yyyy/m/d"/></numFmts>'
        '<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>',
        "xl/worksheets/sheet1.xml": sheet,
    }
    with zipfile.ZipFile(os.path.join(HERE, "xlsx_reader", path), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in parts.items():
            z.writestr(name, data.encode() if isinstance(data, str) else data)


def sheet(rows, before=""):
    return f"<worksheet{NS}>{before}<sheetData>{HEADER_ROW}{rows}</sheetData></worksheet>"


def main():
    os.makedirs(os.path.join(HERE, "xlsx_reader"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "xml_scanner"), exist_ok=True)
    plain_rows = ('<row r="2"><c t="s"><v>1</v></c><c s="1"><v>42072</v></c></row>'
                  '<row r="4"><c r="B4" s="2"><v>40610.5</v></c><c r="A4" t="str"><v>a&amp;b&#x4E66;</v></c></row>')
    workbook("plain.xlsx", sheet(plain_rows, '<dimension ref="A1:B4"/>'))
    workbook("dimension_of_two_billion_rows.xlsx",
             sheet('<row r="2"><c><v>1</v></c></row>', '<dimension ref="A1:Q2147483647"/>'))
    workbook("row_number_overflow.xlsx",
             sheet('<row r="2147483647"><c><v>1</v></c></row><row><c><v>2</v></c></row>'))
    workbook("date1904_past_9999.xlsx", sheet('<row r="2"><c s="1"><v>2958465</v></c></row>'), date1904=True)
    workbook("text_without_end.xlsx", sheet('<row r="2"><c t="str"><v>' + "x" * (20 << 20) + "</v></c></row>"))
    workbook("nesting_without_end.xlsx", sheet("<a>" * (1 << 20)))
    workbook("sheet_relation_to_workbook.xlsx", sheet('<row r="2"><c><v>1</v></c></row>'), sheet_target="workbook.xml")

    scanner = {
        "sample.xml": "\ufeff<?xml version='1.0' encoding='utf-8'?>\r\n<!-- head --><x:a xmlns:x=\"u\"><b r = 'A&amp;1' "
        "s=\"1\"/><?pi data?><c r=\"&#x42;&#50;\">t&lt;1&#x4E66;\r\nx<![CDATA[<&]]>&quot;</c>\r<d></d ></x:a>\n",
        "shared_strings.xml": f"<sst{NS}><si><t xml:space=\"preserve\"> a </t></si><si><r><t>b</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>c</t></rPh></si></sst>",
        "nesting_without_end.xml": "<a>" * 10000,
    }
    for name, text in scanner.items():
        with open(os.path.join(HERE, "xml_scanner", name), "wb") as f:
            f.write(text.encode())


if __name__ == "__main__":
    main()
