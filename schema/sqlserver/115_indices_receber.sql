-- Indexes of the receivables pages and their reports.

-- "/Contasr" by due period: the count and the totals of a paged listing, and report 9 (debtors of a period),
-- read the index alone.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCR1_Vencimento_Valores')
CREATE INDEX IX_TABCR1_Vencimento_Valores ON TABCR1 (Vencimento, LkCliente, Divida, Valor, TotalPago, Juros, CobRegMulta);
GO

-- Reports 0, 3, 4, 11 and 13 ("/Consulta", sales of a period): the orders of the period and their lines, from
-- the indexes alone.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_Data_Venda')
CREATE INDEX IX_TABEST3A_Data_Venda ON TABEST3A (Data, Venda, LkCliente, LkReceb, Hora, Pedido);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3B_LkEst3a_Itens')
CREATE INDEX IX_TABEST3B_LkEst3a_Itens ON TABEST3B (LkEst3a, LkProduto, Quantidade, TotVenda);
GO

-- Report 10 ("/Consulta", totals by medium): the customers and the orders of a medium in a period.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABEST3A_LkCliM_Data')
CREATE INDEX IX_TABEST3A_LkCliM_Data ON TABEST3A (LkCliM, Data);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_TABCLI_LkCliM_Data')
CREATE INDEX IX_TABCLI_LkCliM_Data ON TABCLI (LkCliM, Data);
GO
