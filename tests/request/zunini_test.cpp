// The settings table: reads with defaults in both modes, writes, duplicate rows.
#include <gtest/gtest.h>

#include "core/TwMain.h"
#include "support/Instalacao.h"

using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// SetUp writes the rows to TABZUNINI before the module is built, so the module's settings object
// sees them from its first read.
class ZUNINITest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows cover an empty value, a comma and a point decimal, four spellings of a flag ('1',
    // 'True', '0', 'sim'), a non-numeric port 'x1', and two rows with the same Secao and Ident.
    test::ExecutaSql(inst.Banco(),
                     "insert into TABZUNINI(Secao,Ident,Valor) values"
                     "('Geral','CNPJ','12345678000195'),('Geral','Vazio',''),('Contas a Receber','Juros','1,5'),"
                     "('Contas a Receber','JurosPonto','1.5'),('PDV','Um','1'),('PDV','Verdade','True'),"
                     "('PDV','Zero','0'),('PDV','Sim','sim'),('Email','PortaSMTP','587'),('Email','Ruim','x1'),"
                     "('Dup','K','primeiro'),('Dup','K','segundo')");
    modulo = std::make_unique<TwMain>(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  }
  InstalacaoTeste inst;
  // Members are built in declaration order, so `inst` has already created the database file when
  // `request` and, later, SetUp use it.
  web::Request request = InstalacaoTeste::Requisicao("/");
  std::unique_ptr<TwMain> modulo;
  TwMain& Modulo() { return *modulo; }
};

TEST_F(ZUNINITest, ReadsConvertOrFallBackToTheDefault) {
  // Both read methods must give the same answers for every row below.
  for (auto modo : {TMetodoLeitura::mlTabelaAberta, TMetodoLeitura::mlConsulta}) {
    TZUNINI& cfg = *Modulo().ConfigBanco;
    cfg.MetodoLeitura = modo;
    // The section and ident are written in lower case here, so a match must not depend on case.
    EXPECT_EQ(cfg.ReadString("geral", "cnpj", ""), "12345678000195");
    // A stored empty value counts as missing and gives the default.
    EXPECT_EQ(cfg.ReadString("Geral", "Vazio", "padrão"), "padrão");
    EXPECT_EQ(cfg.ReadString("Geral", "Falta", "p"), "p");
    EXPECT_DOUBLE_EQ(cfg.ReadFloat("Contas a Receber", "Juros", 0), 1.5);
    // Only the comma is taken as the decimal mark: "1.5" fails to convert, and the default 9 comes
    // back.
    EXPECT_DOUBLE_EQ(cfg.ReadFloat("Contas a Receber", "JurosPonto", 9), 9);
    EXPECT_TRUE(cfg.ReadBool("PDV", "Um", false));
    EXPECT_TRUE(cfg.ReadBool("PDV", "Verdade", false));
    EXPECT_FALSE(cfg.ReadBool("PDV", "Zero", true));
    // "sim" is neither accepted spelling, so each read returns whatever default it was given.
    EXPECT_TRUE(cfg.ReadBool("PDV", "Sim", true));
    EXPECT_FALSE(cfg.ReadBool("PDV", "Sim", false));
    EXPECT_EQ(cfg.ReadInteger("Email", "PortaSMTP", 0), 587);
    // "x1" is not an integer, so the default 25 is kept.
    EXPECT_EQ(cfg.ReadInteger("Email", "Ruim", 25), 25);
  }
}

TEST_F(ZUNINITest, DuplicateRowsFirstWinsOrAlert) {
  TZUNINI& cfg = *Modulo().ConfigBanco;
  // The read method the module starts with returns the first of the two rows and raises no alert;
  // only mlConsulta treats the pair as an error.
  EXPECT_EQ(cfg.ReadString("Dup", "K", "padrão"), "primeiro");
  EXPECT_TRUE(Modulo().MensagemAlerta.empty());
  cfg.MetodoLeitura = TMetodoLeitura::mlConsulta;
  EXPECT_EQ(cfg.ReadString("Dup", "K", "padrão"), "padrão");
  EXPECT_EQ(Modulo().MensagemAlerta, "ERRO de integridade em TABZUNINI, foram encontrados duas linhas da seção Dup e Ident K");
}

TEST_F(ZUNINITest, WritesUpsertInTheStoredForms) {
  TZUNINI& cfg = *Modulo().ConfigBanco;
  EXPECT_EQ(cfg.ReadString("Novo", "B", ""), "");  // loads the cached rows first
  cfg.WriteBool("Novo", "B", true);
  cfg.WriteFloat("Novo", "F", 2.25);
  cfg.WriteInteger("Geral", "CNPJ", 7);
  // A true flag is stored as "-1", and ReadBool reads that back as true.
  EXPECT_EQ(cfg.ReadString("Novo", "B", ""), "-1");
  EXPECT_TRUE(cfg.ReadBool("Novo", "B", false));
  // The float is stored with a comma as its decimal mark.
  EXPECT_EQ(cfg.ReadString("Novo", "F", ""), "2,25");
  // Writing to the existing Geral/CNPJ row replaces its value instead of adding a row.
  EXPECT_EQ(cfg.ReadInteger("Geral", "CNPJ", 0), 7);
  // Clearing the alert here means the check below sees only the alert raised by the write to the
  // duplicated key.
  Modulo().MensagemAlerta.clear();
  cfg.WriteString("Dup", "K", "um so");
  EXPECT_EQ(Modulo().MensagemAlerta, "ERRO de integridade em TABZUNINI, foram encontrados duas linhas da seção Dup e Ident K");
}

}  // namespace
