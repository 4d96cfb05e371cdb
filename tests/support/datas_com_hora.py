#!/usr/bin/env python3
"""Every date column of a TARVEX SQLite database holds dates a page can read back, whoever wrote them.

    datas_com_hora.py DB

A DATE column holds dates alone, as 'yyyy-mm-dd'; a DATE or DATETIME column holds no date outside the range a
database column keeps, 1753-01-01 to 9999-12-31 (SQL Server's DATETIME). The columns are those the database's
tables declare so (the schema's, and any the program added). Run where a test that writes through the program ends
(the browser roads, the hostile crawl). Prints each column holding another form (a time of day after the date,
above all) or a date out of range, with its count of such rows and one of them, and exits 1; otherwise prints one
line: "N DATE columns hold dates alone".
"""
import sqlite3
import sys

SO_DATA = "[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]"
HORA = "[0-2][0-9]:[0-5][0-9]*"  # a time of day alone, which a DATETIME column may hold
PRIMEIRA, ULTIMA = "1753-01-01", "9999-12-31"


def colunas_data(db):
    tabelas = [nome for (nome,) in db.execute(
        "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name")]
    for tabela in tabelas:
        for (coluna, tipo) in db.execute("select name, type from pragma_table_info(?)", (tabela,)):
            tipo = tipo.strip().upper()
            if tipo in ("DATE", "DATETIME"):
                yield tabela, coluna, tipo


def problema(db, tabela, coluna, condicao, descricao):
    c = f'"{coluna}"'
    linhas, exemplo = db.execute(
        f'select count(*), min({c}) from "{tabela}" where {c} is not null and ({condicao.format(c=c)})').fetchone()
    return f"{tabela}.{coluna}: {linhas} rows {descricao}, as {exemplo!r}" if linhas else None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: datas_com_hora.py DB")
    db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
    colunas, problemas = 0, []
    for tabela, coluna, tipo in colunas_data(db):
        if tipo == "DATE":
            colunas += 1
            problemas.append(problema(db, tabela, coluna, f"not (typeof({{c}}) = 'text' and {{c}} glob '{SO_DATA}')",
                                      "not a date alone"))
        # A date text of other than four year digits ('10240-08-31', '-017-11-10') is out of range too.
        problemas.append(problema(
            db, tabela, coluna,
            f"typeof({{c}}) = 'text' and {{c}} not glob '{HORA}' and (substr({{c}}, 1, 10) < '{PRIMEIRA}' or "
            f"substr({{c}}, 1, 10) > '{ULTIMA}' or substr({{c}}, 5, 1) <> '-')",
            f"outside {PRIMEIRA}..{ULTIMA}"))
    db.close()
    problemas = [p for p in problemas if p]
    if problemas:
        print("\n".join(problemas))
        sys.exit(1)
    print(f"{colunas} DATE columns hold dates alone, every date within {PRIMEIRA}..{ULTIMA}")


if __name__ == "__main__":
    main()
