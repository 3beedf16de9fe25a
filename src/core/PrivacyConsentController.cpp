#include "PrivacyConsentController.h"

#include <QSettings>

namespace {
const QString licenseKey = QStringLiteral("privacy/licenseAccepted");
}

PrivacyConsentController::PrivacyConsentController(QSettings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_licenseAccepted(settings && settings->value(licenseKey, false).toBool())
{
}

void PrivacyConsentController::setLicenseAccepted(bool accepted)
{
    if (accepted == m_licenseAccepted)
        return;
    m_licenseAccepted = accepted;
    if (m_settings) {
        m_settings->setValue(licenseKey, accepted);
        m_settings->sync();
    }
    emit licenseAcceptedChanged();
}

QString PrivacyConsentController::licenseText() const
{
    return QStringLiteral(
        "《NorvalyTillmoro使用许可协议及权限与隐私声明》\n"
        "\n"
        "生效日期：2026年7月7日\n"
        "更新日期：2026年7月8日\n"
        "开发者：Norvaly\n"
        "联系方式：请通过您的商户管理员联系我们\n"
        "\n"
        "一、服务说明\n"
        "NorvalyTillmoro是供商户收银员使用的收款与到账播报工具，用于收款、到账语音播报、打印小票、团购券核销、订单查询"
        "与导出等经营活动。您应当在法律法规允许的范围内使用本工具，不得用于任何违法用途。\n"
        "\n"
        "二、账号使用\n"
        "登录账号由您所在商户开通和分配。请妥善保管账号和密码，不要将其告知他人；因账号或密码保管不善造成的损失由账号持"
        "有人承担。\n"
        "\n"
        "三、账号注销\n"
        "如需注销账号，请联系您所在商户的管理员办理；注销后该账号将无法再登录本工具。\n"
        "\n"
        "四、我们收集和使用的信息\n"
        "为完成收款、播报、打印和订单查询，本工具会处理账号、门店、终端、订单与收款金额等经营信息。您选择记住的密码仅以"
        "加密形式保存在本机。本工具仅在您主动粘贴或复制时使用剪贴板。\n"
        "\n"
        "五、权限说明\n"
        "网络：连接商户后台，接收到账推送与提交收款。\n"
        "通知：提示到账、退款和提醒事项。\n"
        "摄像头：扫描付款码、团购券码和收款码牌。\n"
        "麦克风：在您开启语音助手后识别语音指令。\n"
        "后台服务：在窗口最小化时继续接收到账推送。\n"
        "悬浮窗：显示桌面悬浮窗和到账提示。\n"
        "蓝牙/USB外设：连接扫码枪、打印机等收银设备。\n"
        "生物识别：在您开启后用于系统验证。\n"
        "存储：保存日志、设置备份和导出的订单文件。\n"
        "安装程序：在您确认后安装语音资源包和更新。\n"
        "\n"
        "六、第三方 SDK\n"
        "本桌面版本未集成第三方推送或语音识别 SDK；离线语音识别在本机完成，不上传语音内容。\n"
        "\n"
        "七、信息共享\n"
        "除为完成收款和经营服务所必需，或法律法规另有规定外，我们不会向第三方共享您的信息。\n"
        "\n"
        "八、数据保存与安全\n"
        "本机保存的登录凭据和提醒数据均加密存储；日志仅保存7天，且不记录密码、令牌和付款码。\n"
        "\n"
        "九、协议更新\n"
        "协议更新后，我们会在您下次启动时提示您重新阅读并确认。\n"
        "\n"
        "参考依据：《中华人民共和国个人信息保护法》《中华人民共和国网络安全法》及相关规定。");
}
