#!/usr/bin/env python3
"""Records the recorded-voice snippet library into assets/sound/ with espeak-ng and lame.

Run once by hand after changing a text; the resulting mp3 files are committed.
Every snippet is MPEG-2 layer III, 22.05 kHz mono, 32 kbit/s, without a Xing/Info
frame (the station joins snippets by plain concatenation, and a Xing frame in the
middle of a joined file would confuse decoders about its length), with ID3v2 and
ID3v1 tags as recordings usually carry (the station strips them before joining).

Needs: espeak-ng (Chinese voice "cmn") and lame (Debian packages of those names).
"""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "sound")
RATE = 22050

# File name (without ".mp3") -> words spoken.
SPOKEN = {
    "0": "零", "1": "一", "2": "二", "3": "三", "4": "四",
    "5": "五", "6": "六", "7": "七", "8": "八", "9": "九",
    "十": "十", "百": "百", "千": "千", "万": "万", "点": "点", "元": "元",
    "微信收款": "微信收款", "支付宝收款": "支付宝收款", "银联收款": "银联收款",
    "数字货币收款": "数字货币收款", "成功收款": "成功收款",
    "本次消费": "本次消费", "请展示付款码": "请展示付款码",
    "请在手机上确认密码或指纹": "请在手机上确认密码或指纹",
    "请扫码支付": "请扫码支付",
    "感谢使用移动支付欢迎下次光临": "感谢使用移动支付，欢迎下次光临",
    "感谢使用移动支付请欢迎下次光临": "感谢使用移动支付，欢迎下次光临",
    "您收到一条客户反馈信息，请及时处理并联系客户": "您收到一条客户反馈信息，请及时处理并联系客户",
    "有新的商户投诉单，请查看并反馈给商户处理": "有新的商户投诉单，请查看并反馈给商户处理",
    "欢迎使用NorvalyTillmoro，祝老板生意兴隆": "欢迎使用 Norvaly Tillmoro，祝老板生意兴隆",
    "团购核销遇到问题请人工确认": "团购核销遇到问题，请人工确认",
    "已退出无人值守团购券核销。如需恢复请切换回核销窗口按F1": "已退出无人值守团购券核销。如需恢复，请切换回核销窗口，按F1",
    "当前模式是无人值守自动核销团购券，不支持操作电脑，如需操作电脑请按下键盘上的F1":
        "当前模式是无人值守自动核销团购券，不支持操作电脑，如需操作电脑，请按下键盘上的F1",
    "无人值守核销团购券启动成功": "无人值守核销团购券启动成功",
    "美团券核销成功，核销数量": "美团券核销成功，核销数量",
    "抖音券核销成功，核销数量": "抖音券核销成功，核销数量",
}

# Short sounds: (frequency Hz, milliseconds) steps; 0 Hz is a pause.
TONES = {
    "Reminder": [(880, 120), (0, 40), (1175, 120), (0, 40), (1568, 220)],
    "tip": [(1046, 110)],
}

# The start-up prompt: a rising chime, kept apart from the announcement snippets.
PROMPTS = {
    "desktop-startup-prompt": [(784, 110), (0, 30), (1046, 110), (0, 30), (1318, 200)],
}
PROMPT_OUT = os.path.join(HERE, "..", "assets", "desktop")


def speak(text, path):
    subprocess.run(["espeak-ng", "-v", "cmn", "-s", "165", "-w", path, text], check=True)


def read_samples(path):
    with wave.open(path) as w:
        if w.getframerate() != RATE or w.getnchannels() != 1 or w.getsampwidth() != 2:
            sys.exit(f"unexpected espeak-ng output format in {path}")
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
        return data


def trim(samples, threshold=300, keep_ms=25):
    """Cuts the leading and trailing silence, keeping a short margin."""
    loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
    if not loud:
        return samples
    keep = RATE * keep_ms // 1000
    return samples[max(0, loud[0] - keep):min(len(samples), loud[-1] + keep)]


def tone(steps):
    out = array.array("h")
    for freq, ms in steps:
        n = RATE * ms // 1000
        for i in range(n):
            if freq == 0:
                out.append(0)
                continue
            fade = min(1.0, i / 200, (n - i) / 200)
            out.append(int(12000 * fade * math.sin(2 * math.pi * freq * i / RATE)))
    return out


def write_wav(samples, path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def encode(wav, name, out=OUT):
    mp3 = os.path.join(out, name + ".mp3")
    subprocess.run(["lame", "--quiet", "-t", "-m", "m", "-b", "32", "--resample", "22.05",
                    "--tt", name, "--ta", "Norvaly", "--add-id3v2", wav, mp3], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in SPOKEN.items():
            raw = os.path.join(tmp, "raw.wav")
            speak(text, raw)
            cut = os.path.join(tmp, "cut.wav")
            write_wav(trim(read_samples(raw)), cut)
            encode(cut, name)
        for name, steps in TONES.items():
            wav = os.path.join(tmp, "tone.wav")
            write_wav(tone(steps), wav)
            encode(wav, name)
        os.makedirs(PROMPT_OUT, exist_ok=True)
        for name, steps in PROMPTS.items():
            wav = os.path.join(tmp, "prompt.wav")
            write_wav(tone(steps), wav)
            encode(wav, name, PROMPT_OUT)
    print(f"{len(SPOKEN) + len(TONES) + len(PROMPTS)} snippets in {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
