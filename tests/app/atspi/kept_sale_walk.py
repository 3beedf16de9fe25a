"""A start on a counter sale an earlier run left unknown, by ear.

The station's data folder holds a 2.00 counter sale whose answer was lost, as a quit leaves it. The
walk logs in, signed out of the store platform: the sale, with its amount, must reach the reader once
as the cashier page comes up. F6 then says what its lookup needs, once.

Heard as Orca hears it: a focus whose name says the text, a notification that says it, a name change
of the focused object, or a dialog's name as the keyboard enters it.
"""

import datetime
import json
import os
import sys

from atspi_walk import start_logged_in
from counter_sale_walk import CounterSaleWalk
from zel_steps import NAMED_ROLES

KEPT = "有一笔 2.00 元的商品收款结果未知"
NEEDS = "登录Zelmart后查询结果"


def keep_a_lost_sale():
    """The kept file as the station's store writes it when a pay's answer is lost."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Norvaly", "NorvalyTillmoroPro")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    started = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(minutes=10)
    pay = {"body": {"operatorAccount": "demo", "storeId": "demo-store-1",
                    "items": [{"productId": "p-water", "quantity": 1}], "useBalance": False,
                    "allowBarcodeDifference": True, "idempotencyKey": "walk-kept-key"},
           "startedAt": started.strftime("%Y-%m-%dT%H:%M:%S.000Z"), "amountCents": 200}
    path = os.path.join(folder, "zel-retail-unknown-pay.json")
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as kept:
        json.dump({"version": 1, "pay": pay}, kept, ensure_ascii=False)


def main():
    keep_a_lost_sale()
    walk = start_logged_in(CounterSaleWalk)
    if walk is None:
        return 1
    print("the kept sale at start", flush=True)
    walk.wait_until(lambda: walk.texts_said(KEPT, walk.logged_in_at), "the kept sale to be heard at start")
    walk.wait_quiet(1.0)
    walk.expect_said_once(KEPT, walk.logged_in_at, "start: kept sale")
    print("F6", flush=True)
    pressed = walk.press_key_at("F6")
    walk.wait_until(lambda: walk.texts_said(NEEDS, pressed), "what the lookup needs to be heard")
    walk.wait_quiet(1.0)
    walk.expect_said_once(NEEDS, pressed, "F6: what the lookup needs")
    return walk.report("kept sale walk", [], NAMED_ROLES)


if __name__ == "__main__":
    sys.exit(main())
