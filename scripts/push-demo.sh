#!/usr/bin/env bash
# Sends one test payment notice through the demo backend that scripts/run.sh
# started. The backend takes it as a payment of its day, settled now (listed, with
# its detail), pushes it to the connected stations and keeps it for a station that
# subscribes again.
#   scripts/push-demo.sh [amount] [order-id]
# amount in yuan (default 12.50); without an order id a fresh one is made. Sending
# the same order id again shows that the station announces and prints it once.
#   scripts/push-demo.sh coupon [code]
# verifies one use of a demo coupon (default 98765432109) as another counter of the
# shop would; the backend pushes the verification to the station as a group-buy notice.
set -euo pipefail

port="${NORVALY_DEMO_PORT:-27180}"

if [ "${1:-}" = "coupon" ]; then
  code="${2:-98765432109}"
  if ! [[ "$code" =~ ^[0-9A-Za-z]{1,32}$ ]]; then
    echo "push-demo: coupon code must be letters and digits, got '$code'" >&2
    exit 2
  fi
  # The demo account's fixed token, as the other counter is logged in with it.
  if ! answer="$(curl -sS --max-time 10 -X POST -H 'Content-Type: application/json' \
    -H 'Authorization: demo-access-token' \
    --data-binary "{\"shopId\":1,\"code\":\"$code\",\"type\":1,\"count\":1}" \
    "http://127.0.0.1:$port/gdpk/use")"; then
    echo "push-demo: no demo backend on 127.0.0.1:$port (start one with scripts/run.sh)" >&2
    exit 1
  fi
  if ! [[ "$answer" =~ \"code\":0[,}] ]]; then
    echo "push-demo: coupon $code refused: $answer" >&2
    exit 1
  fi
  echo "push-demo: coupon $code verified once; its group-buy notice went to the connected stations"
  exit 0
fi

amount="${1:-12.50}"
order_id="${2:-}"

if ! [[ "$amount" =~ ^[0-9]{1,9}(\.[0-9]{1,2})?$ ]]; then
  echo "push-demo: amount must be yuan like 12.50, got '$amount'" >&2
  exit 2
fi
if [ -z "$order_id" ]; then
  order_id="$(date +%s%3N)"
elif ! [[ "$order_id" =~ ^[1-9][0-9]{0,17}$ ]]; then
  echo "push-demo: order id must be a positive whole number, got '$order_id'" >&2
  exit 2
fi

body=$(
  cat <<JSON
{"_type":"orderNotify","_requestId":"demo-$order_id-$RANDOM","data":{"id":$order_id,"notifyId":$order_id,"terminalId":1001,"amount":$amount,"paymentMethod":"wechat","status":1,"payTime":"$(date '+%Y-%m-%d %H:%M:%S')"}}
JSON
)

if ! answer="$(curl -sS --max-time 10 -X POST -H 'Content-Type: application/json' \
  --data-binary "$body" "http://127.0.0.1:$port/__admin/push")"; then
  echo "push-demo: no demo backend on 127.0.0.1:$port (start one with scripts/run.sh)" >&2
  exit 1
fi
if ! [[ "$answer" =~ \"code\":0[,}] ]]; then
  echo "push-demo: payment refused: $answer" >&2
  exit 1
fi
delivered="$(sed -n 's/.*"delivered":\([0-9]*\).*/\1/p' <<<"$answer")"
echo "push-demo: order $order_id amount $amount delivered to ${delivered:-0} station(s)"
if [ "${delivered:-0}" = "0" ]; then
  echo "push-demo: no station is connected now; the payment joins the demo's day (the order list shows it, with its detail)"
  echo "push-demo:   a station that reconnects is sent it then; a station started anew announces it only once its cashier"
  echo "push-demo:   confirms it for a payment of $amount whose outcome was left unknown before it"
fi
echo "push-demo: send the same order again with: scripts/push-demo.sh $amount $order_id"
