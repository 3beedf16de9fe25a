#!/usr/bin/env node
// Writes src/voice/PinyinTokenTableData.cpp, the wake-word keyword file's character-to-token table.
// Run by hand when the table should change; the build only compiles the committed output.
//
// Source: the MIT-licensed npm package "pinyin" 4.0.0, packed into a temporary folder. Its bundled
// single-character dictionary gives each character its readings, most common first; the first one
// is kept. A few characters read differently in wake words than the dictionary's first reading, or
// are missing from it: those rows are fixed below.
//
// Usage: node scripts/make_pinyin_table.mjs [output file]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const output = resolve(process.argv[2] ?? join(here, "..", "src", "voice", "PinyinTokenTableData.cpp"));

// Consulted before the general table: the readings these characters have in spoken commands.
const overrides = new Map([
    ["了", "le"],
    ["啦", "la"],
    ["长", "zhǎng"],
    ["阿", "ā"],
    ["额", "é"],
]);
// Rows of the general table that differ from, or are missing in, the dictionary.
const generalFixes = new Map([
    ["行", "xíng"],
    ["鿏", "mài"],
]);

const initials = ["zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "r", "z",
    "c", "s", "y", "w"];

// "xiǎo" -> "x iǎo", "èr" -> "èr", "de" -> "d e".
function tokens(syllable) {
    const initial = initials.find((i) => syllable.startsWith(i) && syllable.length > i.length);
    return initial ? `${initial} ${syllable.slice(initial.length)}` : syllable;
}

function readDictionary() {
    const folder = mkdtempSync(join(tmpdir(), "pinyin-table-"));
    try {
        execFileSync("npm", ["pack", "pinyin@4.0.0", "--silent"], { cwd: folder, stdio: ["ignore", "ignore", "inherit"] });
        execFileSync("tar", ["xzf", "pinyin-4.0.0.tgz"], { cwd: folder });
        const bundle = readFileSync(join(folder, "package", "lib", "cjs", "pinyin.js"), "utf8");
        const readings = new Map();
        for (const match of bundle.matchAll(/^dict\[0x([0-9a-f]+)\] = "([^"]*)";/gm)) {
            const code = parseInt(match[1], 16);
            const first = match[2].split(",")[0].trim();
            if (first)
                readings.set(code, first);
        }
        return readings;
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

const readings = readDictionary();
for (const [character, syllable] of generalFixes)
    readings.set(character.codePointAt(0), syllable);

const hex = (code) => "0x" + code.toString(16).toUpperCase().padStart(4, "0");
// Entry::tokens holds 10 bytes with the closing NUL (the compiler rejects a longer reading too).
const row = (code, syllable) => {
    if (Buffer.byteLength(tokens(syllable)) > 9)
        throw new Error(`reading too long for Entry::tokens: ${syllable}`);
    return `    { ${hex(code)}, "${tokens(syllable)}" },`;
};
const general = [...readings.entries()]
    .filter(([code]) => code >= 0x4e00 && code <= 0x9fff)
    .sort(([a], [b]) => a - b)
    .map(([code, syllable]) => row(code, syllable));
const overrideRows = [...overrides.entries()]
    .map(([character, syllable]) => [character.codePointAt(0), syllable])
    .sort(([a], [b]) => a - b)
    .map(([code, syllable]) => row(code, syllable));

const text = `// Written by scripts/make_pinyin_table.mjs from the npm package "pinyin" 4.0.0 (MIT); do not edit.
#include "PinyinTokenTable.h"

namespace PinyinTokenTable {

// clang-format off
const Entry overrideEntries[] = {
${overrideRows.join("\n")}
};
const qsizetype overrideCount = sizeof(overrideEntries) / sizeof(overrideEntries[0]);

const Entry generalEntries[] = {
${general.join("\n")}
};
const qsizetype generalCount = sizeof(generalEntries) / sizeof(generalEntries[0]);
// clang-format on

} // namespace PinyinTokenTable
`;
writeFileSync(output, text);
console.log(`${output}: ${general.length} general rows, ${overrideRows.length} overrides`);
