-- The archive of old orders. Its documents are the database's XMLTYPE, and
-- it names the clerk by a column of the STAFF schema's table: neither is
-- created by a script of this team.
CREATE OR REPLACE PACKAGE archive AS
  PROCEDURE store_document (p_order_no IN NUMBER, p_doc IN XMLTYPE);
  FUNCTION archived_by (p_order_no IN NUMBER) RETURN staff.clerks.clerk_id%TYPE;
END archive;
/
