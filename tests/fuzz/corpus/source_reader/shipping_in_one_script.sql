-- Shipments: the table is made in a block, so that the script may run twice.
DECLARE
   l_exists PLS_INTEGER;
BEGIN
   SELECT COUNT(*) INTO l_exists FROM user_tables WHERE table_name = 'SHIPMENTS';
   IF l_exists = 0 THEN
      EXECUTE IMMEDIATE 'CREATE TABLE shipments (
         shipment_no  NUMBER(12) CONSTRAINT shipments_pk PRIMARY KEY,
         order_no     CONSTRAINT shipments_order_fk REFERENCES orders (order_no),
         carrier      VARCHAR2(30) DEFAULT ''POST'',
         shipped_at   DATE
      )';
   END IF;
END;
/

CREATE OR REPLACE FORCE VIEW open_shipments_v AS
   SELECT s.shipment_no, s.order_no, s.carrier AS carrier_name
     FROM shipments s
    WHERE s.shipped_at IS NULL;
CREATE OR REPLACE PACKAGE shipping AS
   PROCEDURE ship (p_order_no IN shipments.order_no%TYPE,
                   p_carrier  IN open_shipments_v.carrier_name%TYPE);
   FUNCTION next_open RETURN open_shipments_v%ROWTYPE;
   -- for SELECT * FROM TABLE(shipping.open_orders)
   FUNCTION open_orders RETURN number_list_t PIPELINED;
END shipping;
/

-- Only the shipping package may call it.
CREATE OR REPLACE PACKAGE shipping_internal
   ACCESSIBLE BY (PACKAGE shipping)
AS
   PROCEDURE mark_shipped (p_shipment_no IN shipments.shipment_no%TYPE);
END shipping_internal;
/
