#!/usr/bin/env python3
"""Every DATE column of a TARVEX SQLite database holds dates alone, as 'yyyy-mm-dd', whoever wrote them.

    datas_com_hora.py DB

The columns are those the database's tables declare DATE (the schema's, and any the program added). Run where a
test that writes through the program ends (the browser roads, the hostile crawl). Prints each column holding
another form (a time of day after the date, above all) with its count of such rows and one of them, and exits 1;
otherwise prints one line: "N DATE columns hold dates alone".
"""
import sqlite3
import sys

SO_DATA = "[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]"


def colunas_data(db):
    tabelas = [nome for (nome,) in db.execute(
        "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name")]
    for tabela in tabelas:
        for (coluna, tipo) in db.execute("select name, type from pragma_table_info(?)", (tabela,)):
            if tipo.strip().upper() == "DATE":
                yield tabela, coluna


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: datas_com_hora.py DB")
    db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
    colunas, problemas = 0, []
    for tabela, coluna in colunas_data(db):
        colunas += 1
        c = f'"{coluna}"'
        linhas, exemplo = db.execute(
            f'select count(*), min({c}) from "{tabela}" where {c} is not null and '
            f"not (typeof({c}) = 'text' and {c} glob '{SO_DATA}')").fetchone()
        if linhas:
            problemas.append(f"{tabela}.{coluna}: {linhas} rows not a date alone, as {exemplo!r}")
    db.close()
    if problemas:
        print("\n".join(problemas))
        sys.exit(1)
    print(f"{colunas} DATE columns hold dates alone")


if __name__ == "__main__":
    main()
