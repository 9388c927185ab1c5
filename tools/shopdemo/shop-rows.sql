-- The Shop sample's rows: three customers, one of them without orders, and
-- orders with quotes in their texts and a missing note.
INSERT INTO t_customer VALUES (1, 'Ann');
INSERT INTO t_customer VALUES (2, 'O''Brien');
INSERT INTO t_customer VALUES (3, 'Cy');
INSERT INTO t_orders VALUES (101, 1, 12.50, '2008-03-01 00:00:00', 'pens');
INSERT INTO t_orders VALUES (102, 1, 3.00, '2008-05-20 00:00:00', 'pads');
INSERT INTO t_orders VALUES (201, 2, 42.50, '2008-01-02 00:00:00', 'O''Brien''s order');
INSERT INTO t_orders VALUES (202, 2, 7.25, '2009-02-14 00:00:00', NULL);
