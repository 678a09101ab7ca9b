-- Stand-ins for what the database supplies. A wrapper takes an object type
-- whole, so one attribute does; of a table, only the columns that are named.
CREATE TYPE xmltype AS OBJECT (stub NUMBER);
/
CREATE TABLE staff.clerks (clerk_id NUMBER(6));
