# Limits and scheduling of the discovered cases that need more than the default.
# The hostile crawl: each case keeps one core busy for up to 80 s on two cores loaded by other work, and the level-3
# case, posting each form as the page lets it write before forging its fields, took 236 s on eight cores loaded
# with twenty processes. The four run one at a time and are started first, so that the run does not end waiting for
# one of them.
set_tests_properties(Varredura.Nivel3 Varredura.Nivel2 Varredura.Nivel1 Varredura.SemSessao PROPERTIES
                     TIMEOUT 600 RESOURCE_LOCK varredura COST 1000)
