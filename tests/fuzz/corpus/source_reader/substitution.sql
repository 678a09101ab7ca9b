DEFINE len = 30
DEF T_Name=order_t
SET DEFINE ON
CREATE OR REPLACE PACKAGE cfg AS
  c_on    CONSTANT BOOLEAN := TRUE;
  c_level CONSTANT PLS_INTEGER := 3;
END cfg;
/
CREATE TYPE &&owner..&&t_name. AS OBJECT (a VARCHAR2(&len.), b &cols);
/
CREATE OR REPLACE PACKAGE pkg AS
  c_on CONSTANT BOOLEAN := cfg.c_on AND $$debug;
  $IF $$debug AND cfg.c_level >= 2 $THEN
    PROCEDURE p (x IN &&t_name., y IN VARCHAR2 := 'R&D &n. &quote');
  $ELSIF $$env = 'prod' OR later.c_x IS NULL $THEN
    PROCEDURE q;
  $ELSE
    $ERROR 'no ' || $$env $END
  $END
  PROCEDURE r (z IN NUMBER := &n);  -- &not_here
END;
/
SET DEFINE OFF
CREATE PACKAGE notes AS PROCEDURE s (a VARCHAR2 := 'AT&T'); END;
/
CREATE PACKAGE later AS c_x CONSTANT PLS_INTEGER := NULL; END;
