#!/usr/bin/env python3
"""Throughput of read-only pages through a web server: logs in as the demo administrator, then CLIENTS threads
post the pages below in turn for SECONDS and the requests per second are printed, with the median and 95th
percentile time per request.

    tools/carga.py http://127.0.0.1:8080/cgi-bin/tarvex [--clients 8] [--seconds 20]

Run it with 1 client and with 8 (scripts/run serves the demo; tarvex_bench --scale fills a database at scale).
"""
import argparse
import http.client
import re
import statistics
import sys
import threading
import time
import urllib.parse

# Reading routes: they run outside the write transaction, so concurrent requests do not queue on the lock.
PAGES = [
    ('/MenuPrincipal', {}),
    ('/PesquisarCliente', {'NOME': 'ana'}),
    ('/PesquisarCliente', {'NOME': 'oliveira', 'PESQSUB': 'ON'}),
    ('/PesquisarProduto', {'Produto': 'tinta'}),
    ('/ListaDeAtendimentos', {'TIPOLISTAGEM': '1', 'LINHAS': '30'}),
    ('/Caixa', {'LkCaixa': 'T'}),
]


def post(connection, path, fields):
    body = urllib.parse.urlencode(fields)
    connection.request('POST', path, body, {'Content-Type': 'application/x-www-form-urlencoded'})
    response = connection.getresponse()
    text = response.read().decode('utf-8', 'replace')
    if response.status != 200:
        raise RuntimeError(f'{path}: status {response.status}')
    return text


def main():
    parser = argparse.ArgumentParser(description='Requests per second of read-only pages.')
    parser.add_argument('url', help='the program\'s address, e.g. http://127.0.0.1:8080/cgi-bin/tarvex')
    parser.add_argument('--clients', type=int, default=8)
    parser.add_argument('--seconds', type=float, default=20)
    args = parser.parse_args()
    address = urllib.parse.urlsplit(args.url)

    def connect():
        return http.client.HTTPConnection(address.hostname, address.port or 80, timeout=60)

    login = post(connect(), address.path + '/logausuario', {'NOME': 'admin', 'SAZUN': '123456'})
    found = re.search(r'NAME="VALIDADOR" VALUE="(\d+)"', login)
    if not found:
        sys.exit('login failed')
    token = found.group(1)

    times, errors, lock = [], [], threading.Lock()
    end = time.monotonic() + args.seconds

    def client(offset):
        connection = connect()
        i = offset
        while time.monotonic() < end:
            path, fields = PAGES[i % len(PAGES)]
            i += 1
            start = time.monotonic()
            try:
                page = post(connection, address.path + path, dict(fields, VALIDADOR=token))
                if 'Erro de autentica' in page:
                    raise RuntimeError(f'{path}: the session was refused')
            except Exception as error:  # noqa: BLE001 (counted and reported)
                with lock:
                    errors.append(str(error))
                connection = connect()
                continue
            with lock:
                times.append(time.monotonic() - start)

    threads = [threading.Thread(target=client, args=(n,)) for n in range(args.clients)]
    started = time.monotonic()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.monotonic() - started
    times.sort()
    print(f'{args.clients} client(s): {len(times) / elapsed:.1f} requests/s, median {statistics.median(times) * 1000:.0f} ms, '
          f'95th percentile {times[int(len(times) * 0.95)] * 1000:.0f} ms, {len(errors)} error(s)')
    if errors:
        print('first error:', errors[0])


if __name__ == '__main__':
    main()
