-- The Shop sample's tables, in the SQL both engines take: unquoted
-- lower-case names (PostgreSQL folds unquoted names to lower case; SQLite
-- ignores case), dates as TIMESTAMP, prices as DECIMAL. The canary table
-- is there for the tests that try hostile statements: its rows are counted
-- after each.
CREATE TABLE t_customer (
    id INTEGER PRIMARY KEY,
    username VARCHAR(50) NOT NULL
);
CREATE TABLE t_orders (
    orderid INTEGER PRIMARY KEY,
    custid INTEGER NOT NULL REFERENCES t_customer (id),
    price DECIMAL(12, 2),
    orderdate TIMESTAMP,
    note VARCHAR(200)
);
CREATE TABLE canary (
    id INTEGER PRIMARY KEY,
    note VARCHAR(50)
);
INSERT INTO canary VALUES (1, 'alive');
INSERT INTO canary VALUES (2, 'alive');
