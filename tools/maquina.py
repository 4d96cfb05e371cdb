#!/usr/bin/env python3
"""The machine a measurement ran on and how busy it was meanwhile: `marca` notes the state before, `relata` prints
the machine, the load averages before and after, and the cores busy on average in between (the measuring
command's own share, with the children it waited for, and the busiest other processes still running).

    tools/maquina.py marca FILE
    tools/maquina.py relata FILE --pid PID    # PID: the measuring command
"""
import argparse
import json
import os
import platform
import time

TICKS = os.sysconf('SC_CLK_TCK')


def le(caminho):
    with open(caminho, encoding='utf-8', errors='replace') as arquivo:
        return arquivo.read()


def processo(pid):
    """(name, parent, own CPU ticks, CPU ticks of the children it waited for) of a running process, or None."""
    try:
        texto = le(f'/proc/{pid}/stat')
    except OSError:
        return None
    nome = texto[texto.index('(') + 1:texto.rindex(')')]
    campos = texto[texto.rindex(')') + 2:].split()
    return nome, int(campos[1]), int(campos[11]) + int(campos[12]), int(campos[13]) + int(campos[14])


def estado():
    cpu = [int(n) for n in le('/proc/stat').splitlines()[0].split()[1:9]]
    processos = {}
    for nome in os.listdir('/proc'):
        if nome.isdigit() and (dados := processo(int(nome))):
            processos[nome] = dados
    return {'hora': time.time(), 'carga': le('/proc/loadavg').split()[:3], 'cpu': cpu, 'processos': processos}


def maquina():
    modelo = next((linha.split(':', 1)[1].strip() for linha in le('/proc/cpuinfo').splitlines()
                   if linha.startswith('model name')), platform.processor() or platform.machine())
    memoria = next(int(linha.split()[1]) for linha in le('/proc/meminfo').splitlines() if linha.startswith('MemTotal'))
    return f'{modelo}, {os.cpu_count()} cores, {memoria / 1024 / 1024:.1f} GiB of memory, Linux {platform.release()}'


def descendentes(pid, processos):
    arvore = {str(pid)} & processos.keys()
    while True:
        mais = {p for p, dados in processos.items() if str(dados[1]) in arvore} - arvore
        if not mais:
            return arvore
        arvore |= mais


def propria(estado, pid):
    """CPU ticks of the measuring command: its processes running, with the children each of them waited for."""
    processos = estado['processos']
    return sum(processos[p][2] + processos[p][3] for p in descendentes(pid, processos))


def relata(antes, depois, pid):
    segundos = depois['hora'] - antes['hora']
    total = [b - a for a, b in zip(antes['cpu'], depois['cpu'])]
    ocupado = 1 - (total[3] + total[4]) / max(1, sum(total))  # idle and iowait
    cores = os.cpu_count()
    proprio = (propria(depois, pid) - propria(antes, pid)) / TICKS / segundos
    arvore = descendentes(pid, depois['processos'])
    outros = {}
    for p, dados in depois['processos'].items():
        if p in arvore:
            continue
        anterior = antes['processos'].get(p)
        ticks = dados[2] - (anterior[2] if anterior and anterior[0] == dados[0] else 0)
        outros[dados[0]] = outros.get(dados[0], 0) + ticks / TICKS / segundos
    maiores = sorted(((c, n) for n, c in outros.items() if c >= 0.05), reverse=True)[:6]
    print(f'machine: {maquina()}')
    print(f'load average (1, 5, 15 min) before: {" ".join(antes["carga"])}; after: {" ".join(depois["carga"])}')
    print(f'over the {segundos:.0f} s measured: {ocupado * cores:.1f} of {cores} cores busy on average, '
          f'{proprio:.1f} of them by this measurement; cores used by other processes still running at the end: '
          + (', '.join(f'{n} {c:.1f}' for c, n in maiores) or 'none busy'))


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument('acao', choices=['marca', 'relata'])
    args.add_argument('arquivo')
    args.add_argument('--pid', type=int, default=os.getppid())
    opcoes = args.parse_args()
    if opcoes.acao == 'marca':
        with open(opcoes.arquivo, 'w', encoding='utf-8') as arquivo:
            json.dump(estado(), arquivo)
    else:
        with open(opcoes.arquivo, encoding='utf-8') as arquivo:
            antes = json.load(arquivo)
        relata(antes, estado(), opcoes.pid)


if __name__ == '__main__':
    main()
