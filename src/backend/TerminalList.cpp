/*
 * Walks a terminal answer of unknown shape and gathers the objects that look like terminals, then
 * filters them. collectTerminals() calls itself for nested arrays and objects, carrying along the
 * object last seen to own terminals as context. buildTerminalRecord() uses that context to fill in
 * a missing shop. normalizeTerminalList() starts the walk with an empty context, drops fixed-code
 * entries and splits the rest by the external flag.
 */
#include "TerminalList.h"

#include <array>

namespace TerminalList {

namespace {

using namespace Qt::StringLiterals;

// The order is the priority: the first key with a usable id wins, so "id" outranks "terminalId".
constexpr std::array terminalIdKeys { "id"_L1, "Id"_L1, "ID"_L1, "terminalId"_L1, "TerminalId"_L1, "terminal_id"_L1,
    "termId"_L1, "TermId"_L1, "deviceId"_L1, "DeviceId"_L1, "value"_L1, "Value"_L1 };
constexpr std::array terminalContainerKeys { "terminals"_L1, "Terminals"_L1, "terminalList"_L1, "TerminalList"_L1 };
constexpr std::array recordContainerKeys { "records"_L1, "Records"_L1, "list"_L1, "List"_L1, "items"_L1, "Items"_L1,
    "rows"_L1, "Rows"_L1 };
// The enclosing lists include plain "id" and "name", which on a shop object mean the shop. On a
// terminal the same keys mean the terminal itself, so the own lists leave them out.
constexpr std::array enclosingShopIdKeys { "shopId"_L1, "ShopId"_L1, "shop_id"_L1, "storeId"_L1, "StoreId"_L1,
    "merchantId"_L1, "MerchantId"_L1, "id"_L1, "Id"_L1, "ID"_L1 };
constexpr std::array ownShopIdKeys { "shopId"_L1, "ShopId"_L1, "shop_id"_L1, "storeId"_L1, "StoreId"_L1,
    "merchantId"_L1, "MerchantId"_L1 };
constexpr std::array enclosingShopNameKeys { "shopName"_L1, "ShopName"_L1, "storeName"_L1, "StoreName"_L1,
    "merchantName"_L1, "MerchantName"_L1, "name"_L1, "Name"_L1, "title"_L1, "Title"_L1 };
constexpr std::array ownShopNameKeys { "shopName"_L1, "ShopName"_L1, "storeName"_L1, "StoreName"_L1, "merchantName"_L1,
    "MerchantName"_L1 };
constexpr std::array terminalNameKeys { "name"_L1, "Name"_L1, "terminalName"_L1, "TerminalName"_L1, "terminal_name"_L1,
    "title"_L1, "Title"_L1, "label"_L1, "Label"_L1, "deviceName"_L1, "DeviceName"_L1, "termName"_L1, "TermName"_L1 };

bool isContainer(const QJsonValue& value)
{
    return value.isArray() || value.isObject();
}

bool holdsObject(const QJsonArray& array)
{
    for (const QJsonValue& element : array) {
        if (element.isObject())
            return true;
    }
    return false;
}

} // namespace

qint64 readPositiveId(const QJsonObject& object, JsonRead::Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        // Booleans, nulls and containers are skipped. With {"id": 0, "terminalId": "17"} the zero
        // is passed over as well and the result is 17.
        if (!value.isDouble() && !value.isString())
            continue;
        const qint64 id = JsonRead::toInt64(value).value_or(0);
        if (id > 0)
            return id;
    }
    return 0;
}

qint64 terminalIdOf(const QJsonObject& terminal)
{
    return readPositiveId(terminal, terminalIdKeys);
}

bool isFixedCodeTerminal(const QJsonObject& terminal)
{
    const QString name = JsonRead::readNonEmptyString(terminal, terminalNameKeys);
    // Only the first eight characters are searched; a name that has the mark further on counts as
    // an ordinary terminal.
    return name.left(8).contains(QStringLiteral("固码"));
}

bool isExternalTerminal(const QJsonObject& terminal)
{
    // Only a JSON true counts; the first key present decides.
    for (QLatin1StringView key : { "external"_L1, "External"_L1 }) {
        if (terminal.contains(key))
            return terminal.value(key).isBool() && terminal.value(key).toBool();
    }
    return false;
}

void collectTerminals(const QJsonValue& value, QJsonArray& output, const QJsonObject& context)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectTerminals(element, output, context);
        return;
    }
    if (!value.isObject())
        return;

    const QJsonObject object = value.toObject();
    // An object that owns terminals is their shop.
    bool foundContainer = false;
    // Each matching key is walked, not just the first. An empty list counts as a container too, so
    // a shop without terminals returns below and is not taken for a terminal because of its own
    // id.
    for (QLatin1StringView key : terminalContainerKeys) {
        const QJsonValue inner = object.value(key);
        if (isContainer(inner)) {
            foundContainer = true;
            collectTerminals(inner, output, object);
        }
    }
    if (foundContainer)
        return;
    // Paging and wrapper lists keep the shop of the level above.
    for (QLatin1StringView key : recordContainerKeys) {
        const QJsonValue inner = object.value(key);
        if (isContainer(inner)) {
            foundContainer = true;
            collectTerminals(inner, output, context);
        }
    }
    if (foundContainer)
        return;

    // Tested only after the container keys, since shops and paging wrappers may carry an id as
    // well.
    if (terminalIdOf(object) >= 1) {
        output.append(buildTerminalRecord(object, context));
        return;
    }
    // Terminals under a key that no list names are still found.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // For {"data": {"7": {"id": 3}}} the walk goes down through "data" and "7" and finds
        // terminal 3. Arrays holding no object are skipped.
        const QJsonValue inner = it.value();
        if ((inner.isArray() && holdsObject(inner.toArray())) || inner.isObject())
            collectTerminals(inner, output, context);
    }
}

QJsonObject buildTerminalRecord(const QJsonObject& terminal, const QJsonObject& context)
{
    QJsonObject record = terminal;
    if (context.isEmpty())
        return record;
    // The shop only fills gaps. Under shop {"id": 5, "name": "North"}, terminal {"id": 9} gains
    // shopId 5 and shopName "North". A terminal with its own "storeId" above 0 keeps it and gets
    // no shopId. Id and name are decided separately.
    const qint64 shopId = readPositiveId(context, enclosingShopIdKeys);
    if (shopId >= 1 && readPositiveId(terminal, ownShopIdKeys) < 1)
        record.insert(QStringLiteral("shopId"), shopId);
    const QString shopName = JsonRead::readNonEmptyString(context, enclosingShopNameKeys);
    if (!shopName.isEmpty() && JsonRead::readNonEmptyString(terminal, ownShopNameKeys).isEmpty())
        record.insert(QStringLiteral("shopName"), shopName);
    return record;
}

} // namespace TerminalList

QJsonArray normalizeTerminalList(const QJsonValue& data)
{
    QJsonArray collected;
    TerminalList::collectTerminals(data, collected, QJsonObject());

    QJsonArray main;
    QJsonArray external;
    for (const QJsonValue& element : std::as_const(collected)) {
        if (!element.isObject())
            continue;
        const QJsonObject terminal = element.toObject();
        // The fixed-code check comes before the split, so such entries cannot keep the main list
        // from being empty.
        if (TerminalList::terminalIdOf(terminal) < 1 || TerminalList::isFixedCodeTerminal(terminal))
            continue;
        (TerminalList::isExternalTerminal(terminal) ? external : main).append(terminal);
    }
    // External terminals are offered only when nothing else is left; the two are never mixed.
    return main.isEmpty() ? external : main;
}

qint64 firstTerminalId(const QJsonArray& terminals)
{
    // Takes the array's order, so after normalizeTerminalList() this is the first terminal in the
    // order the walk met them.
    for (const QJsonValue& element : terminals) {
        if (!element.isObject())
            continue;
        const qint64 id = TerminalList::terminalIdOf(element.toObject());
        if (id > 0)
            return id;
    }
    return 0;
}

QString firstJsonString(const QJsonObject& object, const QStringList& keys)
{
    // The order of the keys decides, not the order of the object's members.
    for (const QString& key : keys) {
        const QString text = JsonRead::trimmedString(object.value(key));
        if (!text.isEmpty())
            return text;
    }
    return {};
}
