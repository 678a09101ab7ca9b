CREATE OR REPLACE PACKAGE order_desk
  AUTHID DEFINER
AS
  /*
   * The order desk: placing, pricing and cancelling the orders of the
   * wholesale customers. Its types and tables: order_desk_types.sql.
   */

  c_default_currency CONSTANT CHAR(3) := 'EUR';  -- the desk's own currency

  -- Amounts and prices have two decimals.
  SUBTYPE amount_t   IS NUMBER(12,2);
  SUBTYPE order_no_t IS orders.order_no%TYPE;

  TYPE order_totals_t IS RECORD (
    net_amount     amount_t,
    tax_amount     amount_t := 0,
    currency_code  CHAR(3) DEFAULT c_default_currency
  );

  TYPE sku_list_t   IS TABLE OF VARCHAR2(20) INDEX BY PLS_INTEGER;
  TYPE price_list_t IS TABLE OF amount_t INDEX BY BINARY_INTEGER;

  e_order_closed EXCEPTION;
  PRAGMA EXCEPTION_INIT(e_order_closed, -20010);

  -- The open orders of one customer, newest first.
  CURSOR c_open_orders (p_customer_no IN customers.customer_no%TYPE) IS
    SELECT order_no, status
      FROM orders
     WHERE customer_no = p_customer_no
       AND status = 'OPEN'
     ORDER BY order_no DESC;

  -- Places an order and returns its number.
  PROCEDURE place_order (
    p_customer_no    IN  customers.customer_no%TYPE,
    p_delivery_date  IN  DATE DEFAULT TRUNC(SYSDATE) + 1,
    p_ship_to        IN  address_t,
    p_lines          IN  order_line_list,
    p_order_no       OUT order_no_t
  );

  PROCEDURE cancel_order (p_order_no IN order_no_t);
  PROCEDURE cancel_order (
    p_order_no  IN order_no_t,
    p_reason    IN orders.cancel_reason%TYPE := q'[Customer's request; see the notes]'
  );

  PROCEDURE get_order_totals (p_order_no IN order_no_t, p_totals OUT order_totals_t);

  -- Raises or lowers the prices by p_percent (-100 .. 100).
  PROCEDURE reprice_items (
    p_skus     IN            sku_list_t,
    p_prices   IN OUT NOCOPY price_list_t,
    p_percent  IN            FLOAT
  );

  FUNCTION order_status (p_order_no IN order_no_t) RETURN orders.status%TYPE;

  FUNCTION customer_address (p_customer_no IN customers.customer_no%TYPE)
    RETURN address_t
    RESULT_CACHE;

  FUNCTION open_orders (p_customer_no IN customers.customer_no%TYPE) RETURN SYS_REFCURSOR;

  FUNCTION order_notes (p_order_no IN order_no_t) RETURN CLOB;

  PROCEDURE attach_delivery_note (p_order_no IN order_no_t, p_scan IN OUT BLOB);

  PROCEDURE refresh_price_list;
END order_desk;
/
SHOW ERRORS
