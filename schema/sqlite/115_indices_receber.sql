-- Indexes of the receivables pages and their reports.

-- "/Contasr" by due period: the count and the totals of a paged listing, and report 9 (debtors of a period),
-- read the index alone.
CREATE INDEX IF NOT EXISTS IX_TABCR1_Vencimento_Valores ON TABCR1 (Vencimento, LkCliente, Divida, Valor, TotalPago, Juros, CobRegMulta);

-- Reports 0, 3, 4, 11 and 13 ("/Consulta", sales of a period): the orders of the period and their lines, from
-- the indexes alone.
CREATE INDEX IF NOT EXISTS IX_TABEST3A_Data_Venda ON TABEST3A (Data, Venda, LkCliente, LkReceb, Hora, Pedido);
CREATE INDEX IF NOT EXISTS IX_TABEST3B_LkEst3a_Itens ON TABEST3B (LkEst3a, LkProduto, Quantidade, TotVenda);

-- Report 10 ("/Consulta", totals by medium): the customers and the orders of a medium in a period.
CREATE INDEX IF NOT EXISTS IX_TABEST3A_LkCliM_Data ON TABEST3A (LkCliM, Data);
CREATE INDEX IF NOT EXISTS IX_TABCLI_LkCliM_Data ON TABCLI (LkCliM, Data);
