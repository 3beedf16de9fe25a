.pragma library
.import "PageValues.js" as Values

// The six page themes, each with a light and a dark variant. The first entry is
// the default and the fallback for unknown identifiers.
const options = [
    {
        label: "橙色", value: "orange",
        accent: "#ff7a00", pressed: "#e66700", border: "#ffad66", background: "#fffaf5", surface: "#ffffff",
        surfaceAlt: "#fff7ed", header: "#fff9f2", neutralBorder: "#f0ded0", softBorder: "#f4e8dc", soft: "#fff1df",
        panel: "#fff7ed", summary: "#ff7a5c", summaryEnd: "#ff9f70",
        darkAccent: "#fb923c", darkPressed: "#ea580c", darkBorder: "#fdba74", darkBackground: "#12100d",
        darkSurface: "#1f1b17", darkSurfaceAlt: "#282119", darkHeader: "#211b14", darkNeutralBorder: "#40352b",
        darkSoftBorder: "#352c24", darkSoft: "#3b2a16", darkPanel: "#2a1f14", darkSummary: "#7a3f31",
        darkSummaryEnd: "#9a4f3a"
    },
    {
        label: "蓝色", value: "blue",
        accent: "#2563eb", pressed: "#1d4ed8", border: "#93c5fd", background: "#f6f9ff", surface: "#ffffff",
        surfaceAlt: "#eef5ff", header: "#f4f8ff", neutralBorder: "#dce8f8", softBorder: "#e8f0fb", soft: "#eaf2ff",
        panel: "#f5f8ff", summary: "#5b8def", summaryEnd: "#83b5ff",
        darkAccent: "#60a5fa", darkPressed: "#3b82f6", darkBorder: "#93c5fd", darkBackground: "#0f1520",
        darkSurface: "#172033", darkSurfaceAlt: "#1d2a40", darkHeader: "#141d2e", darkNeutralBorder: "#334155",
        darkSoftBorder: "#263449", darkSoft: "#14233d", darkPanel: "#101b2f", darkSummary: "#1f4f96",
        darkSummaryEnd: "#2e6dc8"
    },
    {
        label: "绿色", value: "green",
        accent: "#16a34a", pressed: "#15803d", border: "#86efac", background: "#f6fbf8", surface: "#ffffff",
        surfaceAlt: "#eff9f2", header: "#f4faf6", neutralBorder: "#dbeee0", softBorder: "#e5f3e9", soft: "#eafaf0",
        panel: "#f4fbf6", summary: "#35b86b", summaryEnd: "#70d993",
        darkAccent: "#4ade80", darkPressed: "#22c55e", darkBorder: "#86efac", darkBackground: "#0d1711",
        darkSurface: "#15231a", darkSurfaceAlt: "#1b2d21", darkHeader: "#132019", darkNeutralBorder: "#2f4938",
        darkSoftBorder: "#263b2e", darkSoft: "#122a1c", darkPanel: "#0f2118", darkSummary: "#1d6b3b",
        darkSummaryEnd: "#2f8d52"
    },
    {
        label: "粉色", value: "pink",
        accent: "#db2777", pressed: "#be185d", border: "#f9a8d4", background: "#fff8fb", surface: "#ffffff",
        surfaceAlt: "#fff2f8", header: "#fff6fa", neutralBorder: "#f3dce8", softBorder: "#f7e7ef", soft: "#fff0f7",
        panel: "#fff7fb", summary: "#e85d99", summaryEnd: "#f08bbc",
        darkAccent: "#f472b6", darkPressed: "#ec4899", darkBorder: "#f9a8d4", darkBackground: "#191018",
        darkSurface: "#261827", darkSurfaceAlt: "#321f31", darkHeader: "#241624", darkNeutralBorder: "#4a3042",
        darkSoftBorder: "#3c2836", darkSoft: "#35162a", darkPanel: "#271020", darkSummary: "#8d2e5a",
        darkSummaryEnd: "#b74678"
    },
    {
        label: "黄色", value: "yellow",
        accent: "#d97706", pressed: "#b45309", border: "#facc15", background: "#fffdf2", surface: "#ffffff",
        surfaceAlt: "#fff8df", header: "#fffaf0", neutralBorder: "#efe3be", softBorder: "#f3ead0", soft: "#fff7d6",
        panel: "#fffbeb", summary: "#e59f24", summaryEnd: "#f6c95f",
        darkAccent: "#fbbf24", darkPressed: "#f59e0b", darkBorder: "#fde68a", darkBackground: "#17140d",
        darkSurface: "#242013", darkSurfaceAlt: "#302917", darkHeader: "#221d12", darkNeutralBorder: "#4a3e24",
        darkSoftBorder: "#3b321e", darkSoft: "#33270d", darkPanel: "#291f0b", darkSummary: "#8a5a12",
        darkSummaryEnd: "#b7791f"
    },
    {
        label: "浅紫色", value: "purple",
        accent: "#8b5cf6", pressed: "#7c3aed", border: "#c4b5fd", background: "#faf8ff", surface: "#ffffff",
        surfaceAlt: "#f4f0ff", header: "#f8f5ff", neutralBorder: "#e5dcf8", softBorder: "#eee7fb", soft: "#f3efff",
        panel: "#faf7ff", summary: "#9b7cf5", summaryEnd: "#bda8fb",
        darkAccent: "#a78bfa", darkPressed: "#8b5cf6", darkBorder: "#c4b5fd", darkBackground: "#14101d",
        darkSurface: "#211a31", darkSurfaceAlt: "#2a2140", darkHeader: "#1e182d", darkNeutralBorder: "#3f3655",
        darkSoftBorder: "#332c45", darkSoft: "#271d3f", darkPanel: "#1f1734", darkSummary: "#5b3f9d",
        darkSummaryEnd: "#7257c9"
    }
]

// The entry whose value is `value`; orange for an empty or unknown one.
function option(value) {
    const wanted = Values.textOf(value)
    for (let i = 0; i < options.length; ++i) {
        if (options[i].value === wanted)
            return options[i]
    }
    return options[0]
}

// The theme the sheet marks as chosen: the stored one, or orange while none is stored.
function chosenValue(stored) {
    const value = Values.textOf(stored)
    return value.length > 0 ? value : "orange"
}

// "surfaceAlt" -> "darkSurfaceAlt"
function darkKey(key) {
    const text = String(key)
    return text.length > 0 ? "dark" + text.charAt(0).toUpperCase() + text.slice(1) : ""
}

// The colour of `key` in `entry`, falling back to the light key, then to the first entry's light key.
function color(entry, key, dark) {
    const lookedUp = dark ? darkKey(key) : String(key)
    const value = entry[lookedUp]
    if (value !== undefined && value !== null && String(value).length > 0)
        return String(value)
    const light = entry[key]
    if (light !== undefined && light !== null && String(light).length > 0)
        return String(light)
    const first = options[0][key]
    return first !== undefined ? String(first) : ""
}
