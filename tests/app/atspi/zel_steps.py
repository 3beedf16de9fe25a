"""Steps on the demo's store platform that more than one walk takes: the Zelmart sign-in from the
order panel, product checkout, and a product into the cart up to the payment code field."""

from atspi_walk import BUTTON, ENTRY, PASSWORD, TAB

BARCODE = "6902345678901"
PRODUCT = "可乐330ml"
PRODUCT_FIELD = "商品搜索"
STORE_SWITCHED = "已切换到演示一店"
PRODUCT_ADDED = "已添加 " + PRODUCT
COMBO = "combo box"
# Controls a screen reader must be able to name when they take the focus.
NAMED_ROLES = (BUTTON, ENTRY, PASSWORD, TAB, COMBO, "check box")


def sign_in(walk, refused_first=False):
    """Tabs to the order panel's Zelmart tab, signs in on its account sheet and picks the demo's first
    store. With `refused_first` a wrong password goes first: it changes nothing a screen reader
    follows, only the announcement tells."""
    print("Zelmart sign-in", flush=True)
    walk.tab_to(TAB, "Zelmart订单", "order panel: Zelmart tab")
    walk.stop(walk.press_for_focus("space"), ENTRY, "Zelmart账号", "account sheet: first focus")
    walk.type_text("demo")
    walk.stop(walk.press_for_focus("Tab"), PASSWORD, "Zelmart密码", "account sheet: password")
    if refused_first:
        before = len(walk.notifications)
        walk.type_text("wrong")
        walk.keys("Return")
        walk.wait_until(lambda: any(walk.notifications[before:]), "the refused sign-in's announcement")
        print("  refused: %s" % walk.notifications[before:], flush=True)
        walk.keys("ctrl+a")
    walk.type_text("demo1234")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, BUTTON, "演示一店", "the store picker's focus"), BUTTON, "演示一店",
              "store picker: first store")
    walk.keys("space")
    walk.wait_until(lambda: walk.heard(STORE_SWITCHED), "the store switch's announcement")


def product_checkout(walk):
    """F6: product checkout, on its product field."""
    print("product checkout", flush=True)
    since = len(walk.focus_log)
    walk.keys("F6")
    walk.stop(walk.wait_for_focus_on(since, ENTRY, PRODUCT_FIELD, "the product field's focus"), ENTRY,
              PRODUCT_FIELD, "F6: product field")


def cart_to_code_field(walk, wait_heard_added=False):
    """From the product field: the product by its barcode, as a scanner types it, and Tab over the
    cart's row to the code field. With `wait_heard_added`, the added product's announcement is awaited
    before the field takes the focus again."""
    since = len(walk.focus_log)
    walk.type_text(BARCODE, delay_ms=5)
    walk.keys("Return")
    if wait_heard_added:
        walk.wait_until(lambda: walk.heard(PRODUCT_ADDED), "the added product's announcement")
    # The field takes the focus again on the turn after the product is added; Tab waits for that.
    walk.wait_for_focus_on(since, ENTRY, PRODUCT_FIELD, "the product field after the product is added")
    walk.stop(walk.press_for_focus("Tab"), "filler", PRODUCT, "cart: first row")
    walk.stop(walk.press_for_focus("Tab"), ENTRY, "会员码或付款码", "payment code field")
