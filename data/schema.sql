-- Tables of the library database. No foreign keys and no unique indexes:
-- the windows count before they write, and some duplicates are allowed
-- (two copies with one number but different titles).
-- Types: text TEXT, dates TEXT (yyyy-mm-dd), money NUMERIC (numeric affinity,
-- so amounts can be added in place), counters and flags INTEGER.

-- Catalogue ----------------------------------------------------------------

CREATE TABLE book (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tsbh TEXT,
    tsmc TEXT,
    pyjm TEXT,
    yzz TEXT,
    isbn TEXT,
    cbs TEXT,
    cbrq TEXT,
    flh TEXT,
    tslb TEXT,
    tsjg NUMERIC,
    tskb TEXT,
    tsyz TEXT,
    tsys TEXT,
    fujian TEXT,
    cfsj TEXT,
    jccs INTEGER,
    nrty TEXT,
    djrq TEXT,
    djr TEXT,
    zt TEXT
);
CREATE INDEX book_tsbh ON book (tsbh);
-- Serves the category filter and covers its footer totals.
CREATE INDEX book_flh_sums ON book (flh, tsjg, jccs);
CREATE INDEX book_zt ON book (zt);
CREATE INDEX book_djrq ON book (djrq);
CREATE INDEX book_isbn ON book (isbn);
CREATE INDEX book_pyjm ON book (pyjm);
-- Covers the list footer (count, sum of prices, sum of loans) without a table scan.
CREATE INDEX book_sums ON book (tsjg, jccs);
CREATE INDEX book_jccs ON book (jccs);
CREATE INDEX book_figures ON book (tsbh, flh, tsjg, jccs, zt);
CREATE INDEX book_registered ON book (djrq, flh, tsjg, jccs, zt, tsbh);
-- The keys of the list sorted by title, in that order, without a sort.
CREATE INDEX book_tsmc ON book (tsmc);

CREATE TABLE qikan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    qkbh TEXT,
    qkmc TEXT,
    pyjm TEXT,
    issn TEXT,
    zhubian TEXT,
    flh TEXT,
    flmc TEXT,
    cbs TEXT,
    qkkc TEXT,
    zkcs TEXT,
    cbzq TEXT,
    kaiben TEXT,
    yuzhong TEXT,
    pages TEXT,
    fujian TEXT,
    qkjg NUMERIC,
    cfsj TEXT,
    jccs INTEGER,
    nrty TEXT,
    djrq TEXT,
    djr TEXT,
    zt TEXT
);
CREATE INDEX qikan_qkbh ON qikan (qkbh);
CREATE INDEX qikan_flh_sums ON qikan (flh, qkjg, jccs);
CREATE INDEX qikan_zt ON qikan (zt);
CREATE INDEX qikan_djrq ON qikan (djrq);
CREATE INDEX qikan_issn ON qikan (issn);
CREATE INDEX qikan_pyjm ON qikan (pyjm);
CREATE INDEX qikan_sums ON qikan (qkjg, jccs);
CREATE INDEX qikan_jccs ON qikan (jccs);
CREATE INDEX qikan_figures ON qikan (qkbh, flh, qkjg, jccs, zt);
CREATE INDEX qikan_registered ON qikan (djrq, flh, qkjg, jccs, zt, qkbh);
CREATE INDEX qikan_qkmc ON qikan (qkmc);

CREATE TABLE zxbook (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tsbh TEXT,
    zxrq TEXT,
    zxjsr TEXT,
    zxyy TEXT,
    bz TEXT
);
CREATE INDEX zxbook_tsbh ON zxbook (tsbh);
CREATE INDEX zxbook_zxrq ON zxbook (zxrq);

CREATE TABLE zxqikan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    qkbh TEXT,
    zxrq TEXT,
    zxjsr TEXT,
    zxyy TEXT,
    bz TEXT
);
CREATE INDEX zxqikan_qkbh ON zxqikan (qkbh);
CREATE INDEX zxqikan_zxrq ON zxqikan (zxrq);

-- The program assigns id itself (highest plus one), so no AUTOINCREMENT.
CREATE TABLE booklb (
    id INTEGER PRIMARY KEY,
    flh TEXT,
    flmc TEXT,
    pid INTEGER,
    haschild INTEGER DEFAULT 0
);
CREATE INDEX booklb_pid ON booklb (pid);
CREATE INDEX booklb_flh ON booklb (flh);

CREATE TABLE publish (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cbs TEXT,
    pyjm TEXT,
    isbn TEXT
);

CREATE TABLE place (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    placename TEXT,
    spell TEXT
);

CREATE TABLE tskb (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kaiben TEXT
);

CREATE TABLE tsyz (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    yuzhong TEXT
);

CREATE TABLE zhouqi (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cbzq TEXT
);

-- Readers ------------------------------------------------------------------

CREATE TABLE reader (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    dzbh TEXT,
    dzxm TEXT,
    pyjm TEXT,
    dzxb TEXT,
    dzlb TEXT,
    dzbm TEXT,
    regdate TEXT,
    lxdh TEXT,
    syyj NUMERIC,
    bcjs INTEGER,
    ljjs INTEGER,
    cqcs INTEGER,
    zt TEXT,
    pic_type TEXT,
    photo BLOB,
    bz TEXT,
    zhjsrq TEXT
);
CREATE INDEX reader_pyjm ON reader (pyjm);
CREATE INDEX reader_regdate ON reader (regdate);
CREATE INDEX reader_dzlb ON reader (dzlb);
CREATE INDEX reader_ljjs ON reader (ljjs);
CREATE INDEX reader_dzlb_ljjs ON reader (dzlb, ljjs);
CREATE INDEX reader_dzbm_ljjs ON reader (dzbm, ljjs);
CREATE INDEX reader_dzxb_ljjs ON reader (dzxb, ljjs);
CREATE INDEX reader_dzxb ON reader (dzxb);
CREATE INDEX reader_zt ON reader (zt);
CREATE INDEX reader_dzbh_names ON reader (dzbh, dzxm, dzxb, dzlb, dzbm);
CREATE INDEX reader_dzxm ON reader (dzxm);

CREATE TABLE dzlb (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lbmc TEXT,
    pyjm TEXT,
    ts_limit_bs INTEGER,
    ts_limit_ts INTEGER,
    ts_xjts INTEGER,
    qk_limit_bs INTEGER,
    qk_limit_ts INTEGER,
    qk_xjts INTEGER
);

CREATE TABLE dzbm (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    bmmc TEXT,
    pyjm TEXT
);

CREATE TABLE chongzhi (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    czrq TEXT,
    dzbh TEXT,
    dzxm TEXT,
    dzxb TEXT,
    dzlb TEXT,
    dzbm TEXT,
    czje NUMERIC,
    czjsr TEXT,
    shuming TEXT
);
CREATE INDEX chongzhi_dzbh_czje ON chongzhi (dzbh, czje);
CREATE INDEX chongzhi_czrq ON chongzhi (czrq);

-- Circulation --------------------------------------------------------------

CREATE TABLE lentbook (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    dzbh TEXT,
    tsbh TEXT,
    jsrq TEXT,
    jsjsr TEXT,
    yhrq TEXT,
    xjrq TEXT,
    xjjsr TEXT,
    ghrq TEXT,
    ghjsr TEXT,
    tszt TEXT,
    cqts INTEGER,
    cqfk NUMERIC,
    sfzx INTEGER DEFAULT 0
);
CREATE INDEX lentbook_dzbh ON lentbook (dzbh, tszt);
CREATE INDEX lentbook_tsbh ON lentbook (tsbh, tszt);
CREATE INDEX lentbook_open ON lentbook (tszt, sfzx, yhrq);
CREATE INDEX lentbook_jsrq ON lentbook (jsrq);
CREATE INDEX lentbook_ghrq ON lentbook (ghrq);
CREATE INDEX lentbook_xjrq ON lentbook (xjrq);
CREATE INDEX lentbook_jsrq_tsbh ON lentbook (jsrq, tsbh);
CREATE INDEX lentbook_footer ON lentbook (tsbh, dzbh, cqts, cqfk);
CREATE INDEX lentbook_overdue ON lentbook (tszt, sfzx, id, yhrq, tsbh, dzbh);
CREATE INDEX lentbook_overdue_items ON lentbook (tszt, sfzx, tsbh, yhrq, dzbh);
CREATE TRIGGER lentbook_sfzx_insert AFTER INSERT ON lentbook WHEN new.sfzx IS NULL BEGIN UPDATE lentbook SET sfzx = 0 WHERE id = new.id; END;
CREATE TRIGGER lentbook_sfzx_update AFTER UPDATE OF sfzx ON lentbook WHEN new.sfzx IS NULL BEGIN UPDATE lentbook SET sfzx = 0 WHERE id = new.id; END;

CREATE TABLE lentqikan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    dzbh TEXT,
    qkbh TEXT,
    jcrq TEXT,
    jcjsr TEXT,
    yhrq TEXT,
    xjrq TEXT,
    xjjsr TEXT,
    ghrq TEXT,
    ghjsr TEXT,
    qkzt TEXT,
    cqts INTEGER,
    cqfk NUMERIC,
    sfzx INTEGER DEFAULT 0
);
CREATE INDEX lentqikan_dzbh ON lentqikan (dzbh, qkzt);
CREATE INDEX lentqikan_qkbh ON lentqikan (qkbh, qkzt);
CREATE INDEX lentqikan_open ON lentqikan (qkzt, sfzx, yhrq);
CREATE INDEX lentqikan_jcrq ON lentqikan (jcrq);
CREATE INDEX lentqikan_ghrq ON lentqikan (ghrq);
CREATE INDEX lentqikan_xjrq ON lentqikan (xjrq);
CREATE INDEX lentqikan_jcrq_qkbh ON lentqikan (jcrq, qkbh);
CREATE INDEX lentqikan_footer ON lentqikan (qkbh, dzbh, cqts, cqfk);
CREATE INDEX lentqikan_overdue ON lentqikan (qkzt, sfzx, id, yhrq, qkbh, dzbh);
CREATE INDEX lentqikan_overdue_items ON lentqikan (qkzt, sfzx, qkbh, yhrq, dzbh);
CREATE TRIGGER lentqikan_sfzx_insert AFTER INSERT ON lentqikan WHEN new.sfzx IS NULL BEGIN UPDATE lentqikan SET sfzx = 0 WHERE id = new.id; END;
CREATE TRIGGER lentqikan_sfzx_update AFTER UPDATE OF sfzx ON lentqikan WHEN new.sfzx IS NULL BEGIN UPDATE lentqikan SET sfzx = 0 WHERE id = new.id; END;

CREATE TABLE readerlent_tj (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    jcrq TEXT,
    jcjsr TEXT,
    dzbh TEXT,
    jcsl INTEGER
);
CREATE INDEX readerlent_tj_jcrq ON readerlent_tj (jcrq);
CREATE INDEX readerlent_tj_dzbh ON readerlent_tj (dzbh);
CREATE INDEX readerlent_tj_range ON readerlent_tj (jcrq, dzbh, jcsl);

CREATE TABLE fakuan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fkyy TEXT,
    fjzf TEXT,
    fkje NUMERIC,
    fkrq TEXT,
    fkjsr TEXT,
    dzbh TEXT,
    zlid TEXT,
    zlmc TEXT,
    isbn_issn TEXT,
    yzz TEXT,
    price NUMERIC,
    zllb TEXT,
    jcrq TEXT,
    jcjsr TEXT,
    yhrq TEXT,
    shrq TEXT,
    ghjsr TEXT
);
CREATE INDEX fakuan_dzbh ON fakuan (dzbh);
CREATE INDEX fakuan_zlid ON fakuan (zlid);
CREATE INDEX fakuan_fkrq ON fakuan (fkrq);
CREATE INDEX fakuan_fjzf ON fakuan (fjzf);

CREATE TABLE lostbook (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    dzbh TEXT,
    tsbh TEXT,
    clrq TEXT,
    cljsr TEXT,
    fkje NUMERIC,
    fjzf TEXT,
    jsrq TEXT,
    jsjsr TEXT,
    yhrq TEXT
);
CREATE INDEX lostbook_dzbh ON lostbook (dzbh);
CREATE INDEX lostbook_footer ON lostbook (tsbh, dzbh, fkje);
CREATE INDEX lostbook_clrq ON lostbook (clrq);

CREATE TABLE lostqikan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    dzbh TEXT,
    qkbh TEXT,
    clrq TEXT,
    cljsr TEXT,
    fkje NUMERIC,
    fjzf TEXT,
    jcrq TEXT,
    jcjsr TEXT,
    yhrq TEXT
);
CREATE INDEX lostqikan_dzbh ON lostqikan (dzbh);
CREATE INDEX lostqikan_footer ON lostqikan (qkbh, dzbh, fkje);
CREATE INDEX lostqikan_clrq ON lostqikan (clrq);

-- System -------------------------------------------------------------------

-- Operators; one column per right, 1 allows. A new operator gets every right
-- refused until they are granted.
CREATE TABLE pass (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    czy TEXT,
    pwd TEXT,
    xtgl_pwd_edit INTEGER DEFAULT 0,
    xtgl_user_add INTEGER DEFAULT 0,
    xtgl_user_quxian INTEGER DEFAULT 0,
    xtgl_setxtcs INTEGER DEFAULT 0,
    set_place INTEGER DEFAULT 0,
    set_kaiben INTEGER DEFAULT 0,
    set_yuzhong INTEGER DEFAULT 0,
    set_publish INTEGER DEFAULT 0,
    set_booklb INTEGER DEFAULT 0,
    set_cbzq INTEGER DEFAULT 0,
    set_dzlb INTEGER DEFAULT 0,
    set_dwbm INTEGER DEFAULT 0,
    sjgl_bookmanage INTEGER DEFAULT 0,
    sjgl_bookmanage_add INTEGER DEFAULT 0,
    sjgl_bookmanage_add_edit_djr INTEGER DEFAULT 0,
    sjgl_bookmanage_edit INTEGER DEFAULT 0,
    sjgl_bookmanage_delete INTEGER DEFAULT 0,
    sjgl_bookmanage_zhuxiao INTEGER DEFAULT 0,
    sjgl_bookmanage_reportdesigner INTEGER DEFAULT 0,
    sjgl_bookmanage_barcode_designer INTEGER DEFAULT 0,
    sjgl_bookmanage_designer_bq1 INTEGER DEFAULT 0,
    sjgl_bookmanage_designer_bq2 INTEGER DEFAULT 0,
    sjgl_bookmanage_designer_bq3 INTEGER DEFAULT 0,
    sjgl_bookmanage_in_excel INTEGER DEFAULT 0,
    sjgl_bookmanage_setgrid INTEGER DEFAULT 0,
    sjgl_bookmanage_savegrid INTEGER DEFAULT 0,
    sjgl_qikanmanage INTEGER DEFAULT 0,
    sjgl_qikanmanage_add INTEGER DEFAULT 0,
    sjgl_qikanmanage_add_edit_djr INTEGER DEFAULT 0,
    sjgl_qikanmanage_edit INTEGER DEFAULT 0,
    sjgl_qikanmanage_delete INTEGER DEFAULT 0,
    sjgl_qikanmanage_zhuxiao INTEGER DEFAULT 0,
    sjgl_qikanmanage_reportdesigner INTEGER DEFAULT 0,
    sjgl_qikanmanage_barcode_designer INTEGER DEFAULT 0,
    sjgl_qikanmanage_designer_bq1 INTEGER DEFAULT 0,
    sjgl_qikanmanage_designer_bq2 INTEGER DEFAULT 0,
    sjgl_qikanmanage_designer_bq3 INTEGER DEFAULT 0,
    sjgl_qikanmanage_in_excel INTEGER DEFAULT 0,
    sjgl_qikanmanage_setgrid INTEGER DEFAULT 0,
    sjgl_qikanmanage_savegrid INTEGER DEFAULT 0,
    sjgl_readermanage INTEGER DEFAULT 0,
    sjgl_readermanage_add INTEGER DEFAULT 0,
    sjgl_readermanage_edit INTEGER DEFAULT 0,
    sjgl_readermanage_delete INTEGER DEFAULT 0,
    sjgl_readermanage_reportdesigner INTEGER DEFAULT 0,
    sjgl_readermanage_barcode_designer INTEGER DEFAULT 0,
    sjgl_readermanage_jsz_designer INTEGER DEFAULT 0,
    sjgl_readermanage_in_excel INTEGER DEFAULT 0,
    sjgl_readermanage_setgrid INTEGER DEFAULT 0,
    sjgl_readermanage_savegrid INTEGER DEFAULT 0,
    sjgl_readermanage_edityajin INTEGER DEFAULT 0,
    sjgl_fakuanmanage INTEGER DEFAULT 0,
    sjgl_fakuanmanage_fk INTEGER DEFAULT 0,
    sjgl_fakuanmanage_delete INTEGER DEFAULT 0,
    sjgl_fakuanmanage_report_designer INTEGER DEFAULT 0,
    sjgl_fakuanmanage_setgird INTEGER DEFAULT 0,
    sjgl_fakuanmanage_savegird INTEGER DEFAULT 0,
    base_lentbook INTEGER DEFAULT 0,
    base_xujiebook INTEGER DEFAULT 0,
    base_huanbook INTEGER DEFAULT 0,
    base_lentqikan INTEGER DEFAULT 0,
    base_xujieqikan INTEGER DEFAULT 0,
    base_huanqikan INTEGER DEFAULT 0,
    base_lostbook INTEGER DEFAULT 0,
    base_lostqikan INTEGER DEFAULT 0,
    base_yajin INTEGER DEFAULT 0,
    base_zhuangtai INTEGER DEFAULT 0,
    base_id_change INTEGER DEFAULT 0,
    base_reader_tuika INTEGER DEFAULT 0,
    view_allbook INTEGER DEFAULT 0,
    view_allqikan INTEGER DEFAULT 0,
    view_allreader INTEGER DEFAULT 0,
    view_lentbook INTEGER DEFAULT 0,
    view_lentbook_lostfakuan INTEGER DEFAULT 0,
    view_lentbook_desiger INTEGER DEFAULT 0,
    view_lentbook_setgrid INTEGER DEFAULT 0,
    view_lentbook_savegrid INTEGER DEFAULT 0,
    view_lentbook_chaoqi INTEGER DEFAULT 0,
    view_lentbook_chaoqi_lostfakuan INTEGER DEFAULT 0,
    view_lentbook_chaoqi_desiger INTEGER DEFAULT 0,
    view_lentqikan INTEGER DEFAULT 0,
    view_lentqikan_lostfakuan INTEGER DEFAULT 0,
    view_lentqikan_desiger INTEGER DEFAULT 0,
    view_lentqikan_setgrid INTEGER DEFAULT 0,
    view_lentqikan_savegrid INTEGER DEFAULT 0,
    view_lentqikan_chaoqi INTEGER DEFAULT 0,
    view_lentqikan_chaoqi_lostfakuan INTEGER DEFAULT 0,
    view_lentqikan_chaoqi_desiger INTEGER DEFAULT 0,
    view_zhuxiaobook INTEGER DEFAULT 0,
    view_zhuxiaobook_chexiao INTEGER DEFAULT 0,
    view_zhuxiaobook_desiger INTEGER DEFAULT 0,
    view_zhuxiaoqikan INTEGER DEFAULT 0,
    view_zhuxiaoqikan_chexiao INTEGER DEFAULT 0,
    view_zhuxiaoqikan_desiger INTEGER DEFAULT 0,
    view_lostbook INTEGER DEFAULT 0,
    view_lostbook_chexiao INTEGER DEFAULT 0,
    view_lostbook_desiger INTEGER DEFAULT 0,
    view_lostqikan INTEGER DEFAULT 0,
    view_lostqikan_chexiao INTEGER DEFAULT 0,
    view_lostqikan_desiger INTEGER DEFAULT 0,
    view_reader_yajin INTEGER DEFAULT 0,
    view_reader_yajin_delete INTEGER DEFAULT 0,
    view_reader_yajin_desiger INTEGER DEFAULT 0,
    today_addbook INTEGER DEFAULT 0,
    today_addqikan INTEGER DEFAULT 0,
    today_addreader INTEGER DEFAULT 0,
    today_lentbook INTEGER DEFAULT 0,
    today_lentqikan INTEGER DEFAULT 0,
    today_huanbook INTEGER DEFAULT 0,
    today_huanqikan INTEGER DEFAULT 0,
    today_lostbook INTEGER DEFAULT 0,
    today_lostqikan INTEGER DEFAULT 0,
    today_zhuxiaobook INTEGER DEFAULT 0,
    today_zhuxiaoqikan INTEGER DEFAULT 0,
    today_reader_yajin INTEGER DEFAULT 0,
    tongji_book_lentcs INTEGER DEFAULT 0,
    tongji_qikan_lentcs INTEGER DEFAULT 0,
    tongji_reader_ljjs INTEGER DEFAULT 0,
    tongji_readerlb_ljjs INTEGER DEFAULT 0,
    tongji_readerdwbm_ljjs INTEGER DEFAULT 0,
    tongji_readersex_ljjs INTEGER DEFAULT 0,
    tongji_book_fenlei INTEGER DEFAULT 0,
    tongji_qikan_fenlei INTEGER DEFAULT 0,
    data_backup INTEGER DEFAULT 0,
    data_restore INTEGER DEFAULT 0,
    data_compress INTEGER DEFAULT 0,
    data_clear INTEGER DEFAULT 0
);
CREATE INDEX pass_czy ON pass (czy);

-- The single settings row; it has no id of its own.
CREATE TABLE zvset (
    title TEXT,
    tsgmc TEXT,
    book_cqfk NUMERIC,
    qikan_cqfk NUMERIC,
    searchdefault INTEGER,
    back_hint BOOLEAN,
    backpath TEXT,
    picpath TEXT,
    bookid_len INTEGER,
    bookid_first TEXT,
    bookid_auto INTEGER,
    qikanid_len INTEGER,
    qikanid_first TEXT,
    qikanid_auto INTEGER,
    dzbh_len INTEGER,
    dzbh_first TEXT,
    dzbh_auto INTEGER,
    Is_IC_Read BOOLEAN,
    IC_Ckh INTEGER,
    IC_Btl INTEGER,
    bookmanage_treeview_width INTEGER,
    qikanmanage_treeview_width INTEGER,
    readermanage_treeview_width INTEGER,
    viewallbook_treeview_width INTEGER,
    viewallqikan_treeview_width INTEGER,
    viewallreader_treeview_width INTEGER,
    fakuanmanage_treeview_width INTEGER
);

CREATE TABLE fieldshow (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name TEXT,
    field_name TEXT,
    f_name TEXT,
    f_width INTEGER,
    index_id INTEGER,
    is_show INTEGER
);
CREATE INDEX fieldshow_table ON fieldshow (table_name, index_id);

CREATE TABLE lenttemp (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tsbh TEXT
);

-- The footers' totals, kept current by the triggers below. No NOT NULL: a
-- constraint that can abort gives every statement firing them a statement journal.
CREATE TABLE book_totals (flh TEXT, n INTEGER, tsjg INTEGER, jccs INTEGER);
CREATE INDEX book_totals_flh ON book_totals (flh);
CREATE TABLE lentbook_totals (n INTEGER, tsjg INTEGER, cqts INTEGER, cqfk INTEGER);
CREATE TABLE qikan_totals (flh TEXT, n INTEGER, qkjg INTEGER, jccs INTEGER);
CREATE INDEX qikan_totals_flh ON qikan_totals (flh);
CREATE TABLE lentqikan_totals (n INTEGER, qkjg INTEGER, cqts INTEGER, cqfk INTEGER);
CREATE TABLE fakuan_totals (zllb TEXT, fkyy TEXT, fjzf TEXT, n INTEGER, fkje INTEGER, price INTEGER);
CREATE INDEX fakuan_totals_keys ON fakuan_totals (zllb, fkyy, fjzf);
INSERT INTO lentbook_totals (n, tsjg, cqts, cqfk) VALUES (0, 0, 0, 0);
INSERT INTO lentqikan_totals (n, qkjg, cqts, cqfk) VALUES (0, 0, 0, 0);
CREATE TRIGGER book_totals_insert AFTER INSERT ON book BEGIN INSERT INTO book_totals (flh, n, tsjg, jccs) SELECT new.flh, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM book_totals WHERE flh IS new.flh); UPDATE book_totals SET n = n + 1, tsjg = tsjg + ifnull(round(new.tsjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE flh IS new.flh; UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg + ifnull(round(new.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = new.tsbh); END;
CREATE TRIGGER book_totals_delete AFTER DELETE ON book BEGIN UPDATE book_totals SET n = n - 1, tsjg = tsjg - ifnull(round(old.tsjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE flh IS old.flh; UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg - ifnull(round(old.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = old.tsbh); END;
CREATE TRIGGER book_totals_update AFTER UPDATE OF flh, tsbh, tsjg, jccs ON book WHEN old.flh IS NOT new.flh OR old.tsbh IS NOT new.tsbh OR old.tsjg IS NOT new.tsjg OR old.jccs IS NOT new.jccs BEGIN UPDATE book_totals SET tsjg = tsjg + ifnull(round(new.tsjg * 100), 0) - ifnull(round(old.tsjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) - ifnull(old.jccs, 0) WHERE old.flh IS new.flh AND flh IS new.flh; UPDATE book_totals SET n = n - 1, tsjg = tsjg - ifnull(round(old.tsjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS old.flh; INSERT INTO book_totals (flh, n, tsjg, jccs) SELECT new.flh, 0, 0, 0 WHERE (old.flh IS NOT new.flh) AND NOT EXISTS (SELECT 1 FROM book_totals WHERE flh IS new.flh); UPDATE book_totals SET n = n + 1, tsjg = tsjg + ifnull(round(new.tsjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS new.flh; UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg - ifnull(round(old.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE (old.tsbh IS NOT new.tsbh OR old.tsjg IS NOT new.tsjg) AND EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = old.tsbh); UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg + ifnull(round(new.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE (old.tsbh IS NOT new.tsbh OR old.tsjg IS NOT new.tsjg) AND EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = new.tsbh); END;
CREATE TRIGGER lentbook_totals_insert AFTER INSERT ON lentbook BEGIN UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = new.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh); END;
CREATE TRIGGER lentbook_totals_delete AFTER DELETE ON lentbook BEGIN UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = old.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh); END;
CREATE TRIGGER lentbook_totals_update AFTER UPDATE OF tsbh, dzbh, cqts, cqfk ON lentbook WHEN old.tsbh IS NOT new.tsbh OR old.dzbh IS NOT new.dzbh OR old.cqts IS NOT new.cqts OR old.cqfk IS NOT new.cqfk BEGIN UPDATE lentbook_totals SET cqts = cqts + (ifnull(new.cqts, 0) - ifnull(old.cqts, 0)) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + (ifnull(round(new.cqfk * 100), 0) - ifnull(round(old.cqfk * 100), 0)) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE old.tsbh IS new.tsbh AND old.dzbh IS new.dzbh; UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = old.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE NOT (old.tsbh IS new.tsbh AND old.dzbh IS new.dzbh); UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = new.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE NOT (old.tsbh IS new.tsbh AND old.dzbh IS new.dzbh); END;
CREATE TRIGGER qikan_totals_insert AFTER INSERT ON qikan BEGIN INSERT INTO qikan_totals (flh, n, qkjg, jccs) SELECT new.flh, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM qikan_totals WHERE flh IS new.flh); UPDATE qikan_totals SET n = n + 1, qkjg = qkjg + ifnull(round(new.qkjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE flh IS new.flh; UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg + ifnull(round(new.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = new.qkbh); END;
CREATE TRIGGER qikan_totals_delete AFTER DELETE ON qikan BEGIN UPDATE qikan_totals SET n = n - 1, qkjg = qkjg - ifnull(round(old.qkjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE flh IS old.flh; UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg - ifnull(round(old.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = old.qkbh); END;
CREATE TRIGGER qikan_totals_update AFTER UPDATE OF flh, qkbh, qkjg, jccs ON qikan WHEN old.flh IS NOT new.flh OR old.qkbh IS NOT new.qkbh OR old.qkjg IS NOT new.qkjg OR old.jccs IS NOT new.jccs BEGIN UPDATE qikan_totals SET qkjg = qkjg + ifnull(round(new.qkjg * 100), 0) - ifnull(round(old.qkjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) - ifnull(old.jccs, 0) WHERE old.flh IS new.flh AND flh IS new.flh; UPDATE qikan_totals SET n = n - 1, qkjg = qkjg - ifnull(round(old.qkjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS old.flh; INSERT INTO qikan_totals (flh, n, qkjg, jccs) SELECT new.flh, 0, 0, 0 WHERE (old.flh IS NOT new.flh) AND NOT EXISTS (SELECT 1 FROM qikan_totals WHERE flh IS new.flh); UPDATE qikan_totals SET n = n + 1, qkjg = qkjg + ifnull(round(new.qkjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS new.flh; UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg - ifnull(round(old.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE (old.qkbh IS NOT new.qkbh OR old.qkjg IS NOT new.qkjg) AND EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = old.qkbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg + ifnull(round(new.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE (old.qkbh IS NOT new.qkbh OR old.qkjg IS NOT new.qkjg) AND EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = new.qkbh); END;
CREATE TRIGGER lentqikan_totals_insert AFTER INSERT ON lentqikan BEGIN UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = new.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh); END;
CREATE TRIGGER lentqikan_totals_delete AFTER DELETE ON lentqikan BEGIN UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = old.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh); END;
CREATE TRIGGER lentqikan_totals_update AFTER UPDATE OF qkbh, dzbh, cqts, cqfk ON lentqikan WHEN old.qkbh IS NOT new.qkbh OR old.dzbh IS NOT new.dzbh OR old.cqts IS NOT new.cqts OR old.cqfk IS NOT new.cqfk BEGIN UPDATE lentqikan_totals SET cqts = cqts + (ifnull(new.cqts, 0) - ifnull(old.cqts, 0)) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + (ifnull(round(new.cqfk * 100), 0) - ifnull(round(old.cqfk * 100), 0)) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE old.qkbh IS new.qkbh AND old.dzbh IS new.dzbh; UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = old.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE NOT (old.qkbh IS new.qkbh AND old.dzbh IS new.dzbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = new.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE NOT (old.qkbh IS new.qkbh AND old.dzbh IS new.dzbh); END;
CREATE TRIGGER reader_totals_insert AFTER INSERT ON reader BEGIN UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = new.dzbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = new.dzbh); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje + ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price + ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); END;
CREATE TRIGGER reader_totals_delete AFTER DELETE ON reader BEGIN UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = old.dzbh); UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = old.dzbh); UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje - ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price - ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); END;
CREATE TRIGGER reader_totals_update AFTER UPDATE OF dzbh ON reader WHEN old.dzbh IS NOT new.dzbh BEGIN UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = old.dzbh); UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = old.dzbh); UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje - ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price - ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = new.dzbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = new.dzbh); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje + ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price + ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); END;
CREATE TRIGGER fakuan_totals_insert AFTER INSERT ON fakuan BEGIN INSERT INTO fakuan_totals (zllb, fkyy, fjzf, n, fkje, price) SELECT new.zllb, new.fkyy, new.fjzf, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM fakuan_totals WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), fkje = fkje + ifnull(round(new.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), price = price + ifnull(round(new.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf; END;
CREATE TRIGGER fakuan_totals_delete AFTER DELETE ON fakuan BEGIN UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), fkje = fkje - ifnull(round(old.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), price = price - ifnull(round(old.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE fakuan_totals.zllb IS old.zllb AND fakuan_totals.fkyy IS old.fkyy AND fakuan_totals.fjzf IS old.fjzf; END;
CREATE TRIGGER fakuan_totals_update AFTER UPDATE OF dzbh, zllb, fkyy, fjzf, fkje, price ON fakuan BEGIN UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), fkje = fkje - ifnull(round(old.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), price = price - ifnull(round(old.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE fakuan_totals.zllb IS old.zllb AND fakuan_totals.fkyy IS old.fkyy AND fakuan_totals.fjzf IS old.fjzf; INSERT INTO fakuan_totals (zllb, fkyy, fjzf, n, fkje, price) SELECT new.zllb, new.fkyy, new.fjzf, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM fakuan_totals WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), fkje = fkje + ifnull(round(new.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), price = price + ifnull(round(new.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf; END;
CREATE TABLE readerlist_totals (dzxb TEXT, dzlb TEXT, zt TEXT, n INTEGER, syyj INTEGER, bcjs INTEGER, ljjs INTEGER, cqcs INTEGER);
CREATE INDEX readerlist_totals_keys ON readerlist_totals (dzxb, dzlb, zt);
CREATE TRIGGER readerlist_totals_insert AFTER INSERT ON reader BEGIN INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT new.dzxb, new.dzlb, new.zt, 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM readerlist_totals WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt); UPDATE readerlist_totals SET n = n + 1, syyj = syyj + ifnull(round(new.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END;
CREATE TRIGGER readerlist_totals_delete AFTER DELETE ON reader BEGIN UPDATE readerlist_totals SET n = n - 1, syyj = syyj - ifnull(round(old.syyj * 100), 0), bcjs = bcjs - ifnull(old.bcjs, 0), ljjs = ljjs - ifnull(old.ljjs, 0), cqcs = cqcs - ifnull(old.cqcs, 0) WHERE dzxb IS old.dzxb AND dzlb IS old.dzlb AND zt IS old.zt; END;
CREATE TRIGGER readerlist_totals_update AFTER UPDATE OF dzxb, dzlb, zt ON reader WHEN old.dzxb IS NOT new.dzxb OR old.dzlb IS NOT new.dzlb OR old.zt IS NOT new.zt BEGIN UPDATE readerlist_totals SET n = n - 1, syyj = syyj - ifnull(round(old.syyj * 100), 0), bcjs = bcjs - ifnull(old.bcjs, 0), ljjs = ljjs - ifnull(old.ljjs, 0), cqcs = cqcs - ifnull(old.cqcs, 0) WHERE dzxb IS old.dzxb AND dzlb IS old.dzlb AND zt IS old.zt; INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT new.dzxb, new.dzlb, new.zt, 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM readerlist_totals WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt); UPDATE readerlist_totals SET n = n + 1, syyj = syyj + ifnull(round(new.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END;
CREATE TRIGGER readerlist_totals_counters AFTER UPDATE OF syyj, bcjs, ljjs, cqcs ON reader WHEN old.dzxb IS new.dzxb AND old.dzlb IS new.dzlb AND old.zt IS new.zt AND (old.syyj IS NOT new.syyj OR old.bcjs IS NOT new.bcjs OR old.ljjs IS NOT new.ljjs OR old.cqcs IS NOT new.cqcs) BEGIN UPDATE readerlist_totals SET syyj = syyj + ifnull(round(new.syyj * 100), 0) - ifnull(round(old.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0) - ifnull(old.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0) - ifnull(old.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) - ifnull(old.cqcs, 0) WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END;
