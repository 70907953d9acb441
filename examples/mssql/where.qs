# The SQL painter reading a query's WHERE and HAVING clauses back into its
# predicates (CONVERT_WHERE).  SQL Server writes outer joins with *= (every
# row of the left operand's table, outer_mark 1) and =* (outer_mark 2).
# Nothing reaches a server.
driver mssql

set text "select * from orders o, customers c where o.cust *= c.id and c.name = 'O''Brien' order by o.id"
set fourth_arg 3
send CONVERT_WHERE
expect return_code 0
show result list WherePredicate

# Parentheses stay with their operands; HAVING is read with fourth_arg 4.
set text "select c.id from customers c, orders o group by c.id having (c.id =* o.cust or c.id > 100)"
set fourth_arg 4
send CONVERT_WHERE
expect return_code 0
show result list WherePredicate

# A clause the painter cannot show: without an outer join the answer is
# NULL and the host keeps the text; with one, 999 and what was read.
set text "select * from orders o where exists (select * from customers)"
set fourth_arg 3
send CONVERT_WHERE
expect return_code 0
expect result 0
set text "select * from orders o, customers c where o.cust *= c.id and exists (select * from items)"
send CONVERT_WHERE
expect return_code 999
show result list WherePredicate
