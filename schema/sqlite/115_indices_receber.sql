-- Indexes of the receivables pages and their reports.

-- "/Contasr" by due period: the count and the totals of a paged listing read the index alone.
CREATE INDEX IF NOT EXISTS IX_TABCR1_Vencimento_Valores ON TABCR1 (Vencimento, Valor, TotalPago, Juros, CobRegMulta);
