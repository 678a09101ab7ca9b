CREATE OR REPLACE PACKAGE archive AS
  -- moves old orders away
  PROCEDURE move_orders (p_before IN DATE);
  PROCEDURE store_document (p_order_no IN NUMBER, p_doc IN XMLTYPE);
END archive;
/
