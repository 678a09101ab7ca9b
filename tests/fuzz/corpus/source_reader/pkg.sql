-- the same name as the package of pkg.json
CREATE OR REPLACE PACKAGE pkg AS
  PROCEDURE log_text (msg IN VARCHAR2);
END pkg;
/
