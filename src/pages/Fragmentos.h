// Page fragments shared by every page, kept as constants and used by their text.
#pragma once

#include <string_view>

namespace tarvex::pages {

// Paragraph and line-break tags, used bare in the page text.
inline constexpr std::string_view kP = "<P>";
inline constexpr std::string_view kBR = "<BR>";
inline constexpr std::string_view kFimP = "</P>";

// Verdana font openings: red ones at sizes 5 to 2, plain ones at sizes 1 to 3; each is closed by
// kFimFonte.
inline constexpr std::string_view kFonteVermelha5 = R"~(<FONT FACE="VERDANA" SIZE="5" COLOR="RED">)~";
inline constexpr std::string_view kFonteVermelha4 = R"~(<FONT FACE="VERDANA" SIZE="4" COLOR="RED">)~";
inline constexpr std::string_view kFonteVermelha3 = R"~(<FONT FACE="VERDANA" SIZE="3" COLOR="RED">)~";
inline constexpr std::string_view kFonteVermelha2 = R"~(<FONT FACE="VERDANA" SIZE="2" COLOR="RED">)~";
inline constexpr std::string_view kFonte2 = R"~(<FONT FACE="VERDANA" SIZE="2">)~";
inline constexpr std::string_view kFonte3 = R"~(<FONT FACE="VERDANA" SIZE="3">)~";
inline constexpr std::string_view kFonte1 = R"~(<FONT FACE="VERDANA" SIZE="1">)~";
inline constexpr std::string_view kCorVermelha = R"~(<FONT COLOR="RED">)~";
inline constexpr std::string_view kNegrito = "<B>";
inline constexpr std::string_view kFimNegrito = "</B>";
inline constexpr std::string_view kFimFonte = "</FONT>";
// Closes the font and the cell that kCelulaFonte2 opens, so the two are always used as a pair.
inline constexpr std::string_view kFimFonteCelula = "</FONT></TD>";
inline constexpr std::string_view kFimLink = "</A>";
inline constexpr std::string_view kCelulaFonte2 = R"~(<TD><FONT FACE="VERDANA" SIZE="2">)~";

// Begins with "</FONT>", so it closes a font that the preceding error text left open. It then puts
// a link that goes one step back in the browser's history.
inline constexpr std::string_view kVoltar =
    R"~(</FONT><P><FONT FACE="VERDANA"><A HREF="javascript:history.back(-1)">Voltar</a></font></P>)~";
inline constexpr std::string_view kVoltarTentarNovamente =
    R"~(</FONT><P><FONT FACE="VERDANA"><A HREF="javascript:history.back(-1)">Voltar e tentar novamente</a></font></P>)~";

// The table openings differ in border, padding and spacing; the two data tables collapse their
// borders, and kTabelaDadosFundo also sets a background colour.
inline constexpr std::string_view kTabelaEspacada = R"~(<table border="0" cellpadding="2" cellspacing="5">)~";
inline constexpr std::string_view kTabelaJusta = R"~(<table border="0" cellpadding="5" cellspacing="0">)~";
inline constexpr std::string_view kTabelaDados =
    R"~(<table border="1" CellPadding="5" CellSpacing="1" style="border-collapse: collapse">)~";
inline constexpr std::string_view kTabelaDadosFundo =
    R"~(<table Border="1" CellPadding="5" CellSpacing="1" style="border-collapse: collapse" BgColor="antiquewhite">)~";
// Bare tags for tables, rows, cells and forms, to pair with the openings above.
inline constexpr std::string_view kTabela = "<TABLE>";
inline constexpr std::string_view kFimTabela = "</table>";
inline constexpr std::string_view kFimForm = "</form>";
inline constexpr std::string_view kTR = "<TR>";
inline constexpr std::string_view kTD = "<TD>";
inline constexpr std::string_view kFimTR = "</TR>";
inline constexpr std::string_view kFimTD = "</TD>";
// A listing row whose mouse and click handlers call rowOverEffect, rowOutEffect and
// selectRowEffect, so the page must define those functions in script.
inline constexpr std::string_view kLinhaEfeito =
    R"~(<TR class="moduleRow" onmouseover="rowOverEffect(this)" onmouseout="rowOutEffect(this)" onclick="selectRowEffect(this)">)~";

// A complete message, red and bold, that opens and closes its own font and bold tags.
inline constexpr std::string_view kFaltamParametros =
    R"~(<FONT FACE="VERDANA" SIZE="3" COLOR="RED"><B>ERRO, o sistema não recebeu os parâmetros necessários para executar esta operação.<P>Dica: Não utilize a barra de endereços do navegador com o objetivo de entrar em alguma tela do sistema.</B></FONT>)~";
// Attribute text for an input tag: on key down it changes key code 13 (Enter) into 9 (Tab).
inline constexpr std::string_view kEnterComoTab = R"~(onKeyDown="if(event.keyCode==13) event.keyCode=9;")~";
// A submit button with the fixed caption Gravar; it carries no name, so the form gets no value for
// it.
inline constexpr std::string_view kBotaoGravar = R"~(<INPUT TYPE="submit" VALUE="Gravar" CLASS=btPadrao>)~";
inline constexpr std::string_view kNivelNaoPermite = "Seu nível de acesso não permite ";
inline constexpr std::string_view kSemAcesso = "Você não pode acessar esta opção do sistema.";
// A user the desktop product made inactive: refused at the login and on every request of an open session.
inline constexpr std::string_view kUsuarioInativo = "ATENÇÃO: Este usuário está inativo!";
inline constexpr std::string_view kErroGraveBanco = "ERRO GRAVE NO BANCO DE DADOS!";
inline constexpr std::string_view kFonteSucesso = R"~(<font face="VERDANA" size="2" COLOR="GREEN">)~";
// Opens the HTML and the BODY of a page meant for printing, and leaves both open.
inline constexpr std::string_view kCabecalhoImpressao =
    R"~(<HTML><HEAD><meta charset="UTF-8"></HEAD><BODY BGCOLOR="#FFFFFF">)~";
// Calls the print dialog after 1000 ms and closes the window after 9000 ms.
inline constexpr std::string_view kImprimirFechar =
    R"~(<script>setTimeout("window.print()",1000);setTimeout("window.close()",9000);</script>)~";
// Fits the page's width to a phone's screen.
inline constexpr std::string_view kViewportMovel =
    R"~(<meta name="viewport" content="width=device-width, initial-scale=1.0"/>)~";

// The opening and closing tags that wrap inline script.
inline constexpr std::string_view kAbreScript = R"~(<SCRIPT LANGUAGE="JavaScript" TYPE="text/javascript">)~";
inline constexpr std::string_view kFechaScript = "</SCRIPT>";

// Error texts that are shown as they stand, without escaping, since they hold no markup
// characters.
inline constexpr std::string_view kErro = "ERRO";
inline constexpr std::string_view kErroExecucao = "Ocorreu um erro na execução do programa.";
// What a visitor who is not logged in reads in place of an error's own text, which goes to the error files.
inline constexpr std::string_view kErroRegistrado = "O erro foi registrado no servidor.";

}  // namespace tarvex::pages
