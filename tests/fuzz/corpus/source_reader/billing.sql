REM ***************************************************************
REM  billing.sql -- installs the billing package. Don't run it twice!
REM ***************************************************************
SET ECHO OFF
SET DEFINE OFF
SPOOL billing.log
PROMPT Installing billing; this takes a moment ...
WHENEVER SQLERROR EXIT SQL.SQLCODE
@@grants.sql

-- the table the package reads
create table invoices (
  invoice_no  number(12) not null,  -- from the sequence
  memo        varchar2(500 char) default 'n/a; see "notes"',
  issued_at   timestamp(3) with local time zone
) tablespace users;

ALTER TABLE invoices ADD CONSTRAINT invoices_pk PRIMARY KEY (invoice_no);

CREATE OR REPLACE EDITIONABLE PACKAGE app.Billing
  AUTHID CURRENT_USER
  ACCESSIBLE BY (PACKAGE app.shop, PROCEDURE app.nightly)
IS
  PRAGMA SERIALLY_REUSABLE;
  /* The version, for support: 'not a string; really' */
  c_version CONSTANT VARCHAR2(10) := '2.1/b';
  e_locked  EXCEPTION;
  PRAGMA EXCEPTION_INIT (e_locked, -54);
  g_memo    invoices.memo%TYPE;

  TYPE line_t IS RECORD (
    sku    VARCHAR2(20),
    amount NUMBER(10,2) := ROUND(0.5 * (1 + 2), 1)
  );
  TYPE lines_t IS TABLE OF line_t INDEX BY PLS_INTEGER;

  CURSOR c_recent (p_days IN PLS_INTEGER DEFAULT 7) IS
    SELECT invoice_no, memo FROM invoices WHERE issued_at > SYSTIMESTAMP - p_days;

  $IF $$debug_build $THEN
  PROCEDURE trace (p_text IN VARCHAR2);
  $ELSE
  PROCEDURE trace (p_text IN VARCHAR2, p_level IN PLS_INTEGER := 1);
  $END

  -- Overloads: by number and by memo.
  PROCEDURE void_invoice (p_invoice_no IN invoices.invoice_no%TYPE);
  procedure Void_Invoice (
    p_memo    in     g_memo%type := q'{can't say; /maybe/}',  -- a q-quoted default
    p_lines   in out nocopy lines_t,
    p_when    in     date default to_date('2024-01-01', 'YYYY-MM-DD')
  );
  FUNCTION total (p_lines IN lines_t) RETURN NUMBER DETERMINISTIC;
END Billing;
/
show errors

CREATE OR REPLACE PACKAGE BODY app.billing IS
  PROCEDURE trace (p_text IN VARCHAR2, p_level IN PLS_INTEGER := 1) IS
  BEGIN
    IF p_level > 0 THEN
      dbms_output.put_line('trace: ' || p_text || '; end;');
    END IF;
  END trace;

  PROCEDURE void_invoice (p_invoice_no IN invoices.invoice_no%TYPE) IS
    l_count PLS_INTEGER;
    PROCEDURE log_it IS BEGIN trace('voided'); END;
  BEGIN
    FOR r IN (SELECT * FROM invoices WHERE invoice_no = p_invoice_no) LOOP
      CASE WHEN r.memo IS NULL THEN l_count := 0; ELSE l_count := 1; END CASE;
      l_count := CASE l_count WHEN 0 THEN 1 ELSE 2 END;
    END LOOP;
    BEGIN
      DELETE FROM invoices WHERE invoice_no = p_invoice_no;
    EXCEPTION
      WHEN e_locked THEN NULL;
    END;
    log_it;
  END void_invoice;

  PROCEDURE void_invoice (p_memo IN VARCHAR2 := NULL, p_lines IN OUT NOCOPY lines_t,
                          p_when IN DATE DEFAULT SYSDATE) IS
  BEGIN
    NULL;
  END;

  FUNCTION total (p_lines IN lines_t) RETURN NUMBER IS
    l_sum NUMBER := 0;
  BEGIN
    FOR i IN 1 .. p_lines.COUNT LOOP
      l_sum := l_sum + p_lines(i).amount;
    END LOOP;
    RETURN l_sum;
  END total;
BEGIN
  g_memo := q'[initialised; /]';
END billing;
/
SHOW ERRORS PACKAGE BODY billing

CREATE OR REPLACE TRIGGER invoices_bi BEFORE INSERT ON invoices FOR EACH ROW
BEGIN
  IF :new.memo IS NULL THEN :new.memo := 'none'; END IF;
END;
/
GRANT EXECUTE ON billing TO shop;
exit
