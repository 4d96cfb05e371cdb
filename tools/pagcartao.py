#!/usr/bin/python3
"""Stand-in for the local card-payment program, for the tests and the demo.

    pagcartao.py BRAND NUMBER MM/YYYY CODE NAME AMOUNT INSTALMENTS ID    asks for an authorisation
    pagcartao.py CANC ID                                                 asks to cancel transaction ID

It runs in the program folder and answers in PagCartao/Retorno/: ID.ret for an authorisation (RET, KE, NSU,
AUT, TID, MSG, PaymentID, one a line) and ID-Canc.ret for a cancel (two result codes, three empty lines, the
reason), each written under a temporary name and renamed into place, in Windows-1252 with CR LF. An approval
also writes the receipt PagCartao/Comprovantes/ID.txt. Beside each answer, ID.arg and ID-Canc.arg keep the
call's arguments, one a line, with the card number masked to its last four digits and the security code as
asterisks.

The outcome of an authorisation is chosen by keywords in the printed name (whole words, any case):
    (none)        approved (RET 1)
    CONFIRMAR     approved, the operation still to be confirmed (RET 2)
    RECUSADO      declined (RET 5)
    KE            the brand is not enabled for the shop (RET 57, line 2 "KE")
    HTTP<nnn>     the acquirer's service answered HTTP nnn (RET nnn and a message)
    SEMRESPOSTA   no answer at all
    LENTO<s>      the answer after s seconds (LENTO0.5 allowed)
    NAONUMERICO   a RET that is not a number
    FICA<s>       the program stays s seconds after answering
    PARCIAL       the answer written in place: three lines first, the rest 0.15 s later
    CURTO         an answer of three lines only
A number that is not 13 to 19 digits passing the check digit (a masked or truncated one) is declined (RET 57,
"Cartão inválido") whatever the name says.
A later cancel of an approved transaction, or of one whose approval is still to come, is accepted (lines "10" and
"9"); with CANCRECUSA in the name it is refused with a reason, with CANCSEMRESPOSTA it gets no answer, with
CANCLENTO<s> the answer comes after s seconds, with CANCPERDIDA the first cancel is accepted and its answer lost
(the program dies before writing it), with CANCANTES a cancel asked before the approval is answered finds nothing
("não encontrada") and the approval still comes, with CANCNAOENCONTRA every cancel of it answers "não encontrada"
though it was approved. As an acquirer does, a cancel of a transaction this program never saw or did not approve
answers "não encontrada", and a second cancel of a cancelled one is refused ("já cancelada"; with CANCJA1 to CANCJA4
in another acquirer's words, with CANCOUTRA in words that do not say it was cancelled); ID.cancelada marks the
accepted cancel.
"""
import os
import re
import sys
import time
import uuid

RETORNO = os.path.join("PagCartao", "Retorno")
# How acquirers refuse a second cancel of a cancelled transaction.
JA_CANCELADA = {None: "Cancelamento recusado: transação já cancelada", 1: "Transacao ja cancelada",
                2: "Transação já foi cancelada", 3: "Cancelamento já efetuado anteriormente",
                4: "TRANSACAO CANCELADA ANTERIORMENTE"}
COMPROVANTES = os.path.join("PagCartao", "Comprovantes")


def keyword(name, word):
    return re.search(r"\b" + word + r"\b", name.upper()) is not None


def number_after(name, word):
    found = re.search(r"\b" + word + r"(\d+(?:[.,]\d+)?)\b", name.upper())
    return float(found.group(1).replace(",", ".")) if found else None


def text_of(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp1252", errors="replace")


def write_at_once(path, lines):
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(text_of(lines))
    os.replace(temporary, path)


def record_arguments(path, arguments):
    with open(path, "w", encoding="utf-8") as out:
        out.write("".join(argument + "\n" for argument in arguments))


def masked(number):
    return "*" * max(len(number) - 4, 0) + number[-4:]


def luhn(number):
    total = 0
    for position, digit in enumerate(reversed(number)):
        value = int(digit) * (2 if position % 2 else 1)
        total += value - 9 if value > 9 else value
    return total % 10 == 0


def valid_card(number):
    return number.isdigit() and 13 <= len(number) <= 19 and luhn(number)


def authorisation_answer(name, brand, number, transaction):
    nsu, aut = "%06d" % (transaction % 1000000), "A%05d" % (transaction % 100000)
    tid = "1006993069%010d" % transaction
    payment = str(uuid.uuid5(uuid.NAMESPACE_OID, "pagcartao-%d" % transaction))
    if not valid_card(number):
        return ["57", "", "", "", "", "Cartão inválido", ""]
    if keyword(name, "RECUSADO"):
        return ["5", "", "", "", tid, "Transação não autorizada", ""]
    if keyword(name, "KE"):
        return ["57", "KE", "", "", "", "Bandeira " + brand + " não habilitada para este estabelecimento", ""]
    http = number_after(name, "HTTP")
    if http is not None:
        return ["%d" % http, "", "", "", "", "Serviço da administradora indisponível", ""]
    if keyword(name, "NAONUMERICO"):
        return ["ERRO", "", "", "", "", "Resposta inválida da administradora", ""]
    if keyword(name, "CONFIRMAR"):
        return ["2", "", nsu, aut, tid, "Transação pendente de confirmação", payment]
    return ["1", "", nsu, aut, tid, "Transação autorizada", payment]


def receipt(arguments, answer):
    brand, number, _validity, _code, name, amount, instalments, transaction = arguments
    return ["COMPROVANTE DE PAGAMENTO", "Cartão " + brand + " " + masked(number), "Portador: " + name,
            "Valor: R$ " + amount, "Parcelas: " + instalments, "NSU: " + answer[2], "Autorização: " + answer[3],
            "TID: " + answer[4], "ID: " + transaction]


def authorise(arguments):
    brand, number, validity, code, name, amount, instalments, transaction = arguments
    base = os.path.join(RETORNO, transaction)
    record_arguments(base + ".arg", [brand, masked(number), validity, "*" * len(code), name, amount, instalments,
                                     transaction])
    if keyword(name, "SEMRESPOSTA"):
        return
    delay = number_after(name, "LENTO")
    if delay:
        time.sleep(delay)
    answer = authorisation_answer(name, brand, number, int(transaction))
    if answer[0] in ("1", "2"):
        write_at_once(os.path.join(COMPROVANTES, transaction + ".txt"), receipt(arguments, answer))
    if keyword(name, "CURTO"):
        write_at_once(base + ".ret", answer[:3])
    elif keyword(name, "PARCIAL"):
        with open(base + ".ret", "wb") as out:
            out.write(text_of(answer[:3]))
        time.sleep(0.15)
        with open(base + ".ret", "ab") as out:
            out.write(text_of(answer[3:]))
    else:
        write_at_once(base + ".ret", answer)
    linger = number_after(name, "FICA")
    if linger:
        time.sleep(linger)


def approves(name, base):
    """Whether the transaction was approved, or will be once its pending answer comes."""
    try:
        with open(base + ".ret", encoding="cp1252") as answer:
            return answer.readline().strip() in ("1", "2")
    except OSError:
        pass
    if keyword(name, "SEMRESPOSTA"):
        return False
    return authorisation_answer(name, "VISA", "4111111111111111", 0)[0] in ("1", "2")


def cancel(transaction):
    base = os.path.join(RETORNO, transaction)
    record_arguments(base + "-Canc.arg", ["CANC", transaction])
    try:
        with open(base + ".arg", encoding="utf-8") as recorded:
            name = recorded.read().split("\n")[4]
    except (OSError, IndexError):
        name = None
    if name is not None and keyword(name, "CANCSEMRESPOSTA"):
        return
    delay = number_after(name or "", "CANCLENTO")
    if delay:
        time.sleep(delay)
    answered = os.path.exists(base + ".ret")
    if (name is None or not approves(name, base) or (keyword(name, "CANCANTES") and not answered)
            or keyword(name, "CANCNAOENCONTRA")):
        write_at_once(base + "-Canc.ret", ["0", "0", "", "", "", "Transação " + transaction + " não encontrada"])
        return
    if keyword(name, "CANCRECUSA"):
        write_at_once(base + "-Canc.ret", ["0", "0", "", "", "", "Cancelamento recusado: transação já liquidada"])
        return
    try:
        os.close(os.open(base + ".cancelada", os.O_CREAT | os.O_EXCL | os.O_WRONLY))
    except FileExistsError:
        wording = number_after(name, "CANCJA")
        reason = ("Operação não permitida para esta transação" if keyword(name, "CANCOUTRA")
                  else JA_CANCELADA[int(wording) if wording in (1, 2, 3, 4) else None])
        write_at_once(base + "-Canc.ret", ["0", "0", "", "", "", reason])
        return
    if keyword(name, "CANCPERDIDA"):
        return
    write_at_once(base + "-Canc.ret", ["10", "9", "", "", "", "Cancelamento efetuado"])


def main(arguments):
    os.makedirs(RETORNO, exist_ok=True)
    os.makedirs(COMPROVANTES, exist_ok=True)
    if len(arguments) == 2 and arguments[0] == "CANC" and arguments[1].isdigit():
        cancel(arguments[1])
    elif len(arguments) == 8 and arguments[7].isdigit():
        authorise(arguments)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
