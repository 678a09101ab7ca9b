CREATE OR REPLACE PACKAGE archive AS
  PROCEDURE move_orders (p_before IN DATE)
  PROCEDURE purge;
END archive;
/
