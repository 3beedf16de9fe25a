pragma Singleton

import QtQuick

// Accent colours and corner radius of the window shell, the login page and the shared controls.
QtObject {
    readonly property color background: "#f6f8fb"
    readonly property color textPrimary: "#172033"
    readonly property color primary: "#ff7a00"
    readonly property color primaryPressed: "#e66700"
    readonly property color danger: "#dc2626"
    readonly property int radius: 8
    // Keyboard focus ring: 2 pixels in a colour that stands out from the surface behind it.
    readonly property int focusRingWidth: 2
    readonly property color focusRingOnLight: "#1d4ed8"
    readonly property color focusRingOnDark: "#93c5fd"
    // One family for Chinese and Latin letters alike, so mixed texts keep one look.
    readonly property string displayFontFamily: firstInstalledFamily(["Microsoft YaHei", "Noto Sans CJK SC",
                                                                     "Source Han Sans SC", "WenQuanYi Micro Hei"])

    function firstInstalledFamily(candidates) {
        const installed = Qt.fontFamilies()
        for (let i = 0; i < candidates.length; ++i) {
            if (installed.indexOf(candidates[i]) >= 0)
                return candidates[i]
        }
        return ""
    }

    // Relative luminance as WCAG defines it, for choosing and checking contrast.
    function luminance(colorValue) {
        const c = Qt.color(colorValue)
        const channel = function (v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrastRatio(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    function focusRingColor(backdrop) {
        return luminance(backdrop) > 0.18 ? focusRingOnLight : focusRingOnDark
    }

    // Shell palette shared by the window and the login page; dark only for the "dark" theme mode.
    function shellPalette(themeMode) {
        const dark = themeMode === "dark"
        return {
            backgroundColor: dark ? "#111827" : background,
            surfaceColor: dark ? "#1f2937" : "#ffffff",
            fieldBorderColor: dark ? "#374151" : "#eadfd6",
            primaryTextColor: dark ? "#f9fafb" : textPrimary,
            secondaryTextColor: dark ? "#d1d5db" : "#111111",
            placeholderColor: dark ? "#9ca3af" : "#b8a08a"
        }
    }
}
