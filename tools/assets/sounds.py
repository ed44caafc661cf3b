"""Sounds: praise words spoken by festival's HTS voice, short effects synthesised by sox, and the
looping background tune, built here sample by sample so that its end flows into its start. Every
sound is brought to the integrated loudness (EBU R128, measured by ffmpeg) of its kind, so praise,
effects and music keep their balance whatever each one's synthesis happens to give."""

import math
import os
import re
import struct
import subprocess
import wave

RATE = 44100

# The clearest English voice Debian packages: a statistical (HTS) voice, smooth where formant
# synthesis buzzes. It reads a little slower than its natural pace and a semitone higher, which is
# warmer and easier to follow for a small child. hts_engine's own rate option makes the slower
# reading in the synthesis itself; the festival build has no pitch option, so the semitone comes
# from playing the result back faster (a resampling, with no time-stretching artefacts), which
# also shortens it: net, the reading is about a tenth slower than the voice's own.
FESTIVAL_VOICE = "(voice_cmu_us_slt_arctic_hts)"
VOICE_RATE = 0.85          # hts_engine -r: below 1 is slower
VOICE_SPEED = 2 ** (1 / 12)  # one semitone up, and that much shorter
# Spellings the voice reads better than the plain text: on its own, "Good!" comes out clipped,
# nearer to "guard"; the long vowel gives the word its full length.
SPOKEN_AS = {"Good!": "Goood!"}

# Integrated loudness targets (LUFS). The praise is the loudest: it must carry over the music
# (which is also played quieter and steps down while a praise sounds); effects sit below it.
PRAISE_LUFS = -16.0
EFFECT_LUFS = -20.0
MUSIC_LUFS = -21.0
# True-peak ceiling (dBTP): a sound whose peaks would pass it stays quieter than its target.
PEAK_LIMIT = -1.0
# The EBU R128 measurement works on 400 ms blocks; shorter sounds are measured padded with
# silence to one block, i.e. as loud as they sound in the 400 ms around them.
LOUDNESS_BLOCK = 0.4

# sox synthesis commands for each effect; every one writes to {out}.
EFFECTS = {
    "bottom icon click.mp3": "synth 0.06 sine 1400:700 fade q 0.002 0.06 0.05",
    "Button_Click.mp3": "synth 0.07 sine 1100:600 fade q 0.002 0.07 0.06",
    "Button_Drop_Sound.wav": "synth 0.16 sine 900:1800 fade q 0.003 0.16 0.12",
    "magic_wand_success.mp3": ("synth 0.9 pluck C6 pluck E6 pluck G6 delay 0 0.12 0.24 remix - "
                               "tremolo 12 40 fade q 0.01 0.9 0.5 reverb 40"),
    "maze_success.mp3": ("synth 0.8 pluck G5 pluck C6 pluck E6 delay 0 0.1 0.2 remix - "
                         "fade q 0.01 0.8 0.4 reverb 30"),
    "page_turn_sound_fina.mp3": "synth 0.45 pinknoise band 2500 1500 fade q 0.05 0.45 0.3 tremolo 9 60",
    "panel_come.mp3": "synth 0.5 sine 300:1200 fade q 0.02 0.5 0.25",
    "sfx_heart.mp3": "synth 0.35 sine 520 sine 780 delay 0 0.15 remix - fade q 0.01 0.35 0.15",
    "towel.mp3": "synth 1.0 brownnoise band 900 700 tremolo 6 70 fade q 0.05 1.0 0.05",
    "fill_up_bar.mp3": "synth 0.6 square 400:1200 lowpass 2500 fade q 0.01 0.6 0.2 gain -8",
    "pen_final_plindo.mp3": "synth 1.0 pinknoise band 4000 2500 tremolo 14 80 fade q 0.05 1.0 0.05",
    "tool_fly_in.mp3": "synth 0.4 sine 1500:400 fade q 0.01 0.4 0.2",
    "present_from_clicking_box.mp3": ("synth 0.7 pluck E5 pluck A5 pluck C#6 delay 0 0.08 0.16 "
                                      "remix - fade q 0.01 0.7 0.35 reverb 25"),
    "selected.mp3": "synth 0.25 sine 880 sine 1320 delay 0 0.08 remix - fade q 0.005 0.25 0.12",
    "add.mp3": "synth 0.3 sine 660:990 fade q 0.005 0.3 0.15",
    "Claping.mp3": None,   # built from short noise bursts, see clapping()
    "change2_2.mp3": "synth 0.3 sine 700:1000 sine 1050:1500 remix - fade q 0.005 0.3 0.15",
    "coloring_selected.mp3": "synth 0.4 pluck A5 pluck E6 delay 0 0.09 remix - fade q 0.005 0.4 0.2",
    # Two noise bursts a tenth of a second apart: a bright click (white noise) then a deeper
    # clack (brown noise). "channels 2" gives synth a channel for each burst, so the delay can
    # move the second one later before the two are mixed back to one.
    "camera_shutter.mp3": ("channels 2 synth 0.05 whitenoise brownnoise highpass 300 "
                           "band 2200 1600 fade q 0.001 0.05 0.045 pad 0 0.13 delay 0 0.1 "
                           "remix - reverb 20 30 40"),
}


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def loudness(path):
    """Integrated loudness (LUFS) and true peak (dBTP) of a sound file, by ffmpeg's ebur128."""
    out = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af",
                          f"apad=whole_dur={LOUDNESS_BLOCK},ebur128=peak=true", "-f", "null", "-"],
                         check=True, capture_output=True, text=True).stderr
    summary = out[out.rindex("Summary:"):]
    lufs = float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1))
    return lufs, peak


def normalise(src, dst, target_lufs):
    # The measured gain is applied by sox in repeatable mode: the same input gives the same bytes,
    # which a one-pass dynamic loudness filter would not promise.
    lufs, peak = loudness(src)
    gain = target_lufs - lufs
    if peak + gain > PEAK_LIMIT:
        gain = PEAK_LIMIT - peak
    run(["sox", "-R", "-D", src, "-r", str(RATE), "-c", "1", "-b", "16", dst, "gain", f"{gain:.2f}"])


def encode(wav, out, kbps):
    if out.endswith(".wav"):
        os.replace(wav, out)
        return
    # Constant bit rate, mono, no ID3 tag, fixed encoder settings: the same input gives the
    # same bytes.
    run(["lame", "--quiet", "-m", "m", "-b", str(kbps), "--cbr", "-q", "2", "--noreplaygain",
         wav, out])
    os.remove(wav)


# Rumble below the voice goes; a gentle lift at the consonants' frequencies keeps the words crisp
# over the music. Silence at both ends is trimmed to a short lead-in and tail, at a threshold low
# enough to keep the soft onset of a "g" or a "c".
PRAISE_SHAPING = ["speed", f"{VOICE_SPEED:.6f}", "highpass", "90", "equalizer", "3000", "1q", "2",
                  "silence", "1", "0.005", "0.05%", "reverse", "silence", "1", "0.005", "0.05%",
                  "reverse", "pad", "0.05", "0.08", "fade", "q", "0.005", "reverse",
                  "fade", "q", "0.05", "reverse"]


def speak(text, wav):
    settings = f'(set! hts_engine_params (append hts_engine_params (list (list "-r" {VOICE_RATE}))))'
    subprocess.run(["text2wave", "-eval", FESTIVAL_VOICE, "-eval", settings, "-o", wav],
                   input=SPOKEN_AS.get(text, text), text=True, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def praise(text, out, tmp):
    raw = os.path.join(tmp, "raw.wav")
    shaped = os.path.join(tmp, "shaped.wav")
    speak(text, raw)
    run(["sox", "-R", "-D", raw, "-r", str(RATE), "-c", "1", shaped, *PRAISE_SHAPING])
    norm = os.path.join(tmp, "norm.wav")
    normalise(shaped, norm, PRAISE_LUFS)
    os.remove(raw)
    os.remove(shaped)
    encode(norm, out, 64)


def clapping(path):
    samples = []
    state = 12345
    for clap in range(7):
        start = int(clap * 0.17 * RATE + (clap % 3) * 0.012 * RATE)
        while len(samples) < start:
            samples.append(0.0)
        for i in range(int(0.09 * RATE)):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            noise = state / 0x3FFFFFFF - 1.0
            env = math.exp(-i / (0.012 * RATE))
            samples.append(noise * env * 0.8)
    samples += [0.0] * int(0.2 * RATE)
    write_wav(path, samples)


def effect(name, out, tmp):
    raw = os.path.join(tmp, "fx.wav")
    if EFFECTS[name] is None:
        clapping(raw)
        mid = os.path.join(tmp, "fx2.wav")
        run(["sox", "-R", "-D", raw, mid, "bandpass", "1600", "1200", "reverb", "30"])
        os.replace(mid, raw)
    else:
        run(["sox", "-R", "-D", "-n", "-r", str(RATE), "-c", "1", "-b", "16", raw] + EFFECTS[name].split())
    norm = os.path.join(tmp, "fxn.wav")
    normalise(raw, norm, EFFECT_LUFS)
    os.remove(raw)
    encode(norm, out, 64)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767))))
                               for s in samples))


# ------------------------------------------------------------------ background music
TEMPO = 100.0          # beats per minute
BEAT = 60.0 / TEMPO
# C major, gentle: (midi note, beats). 16 bars of 4 beats = 38.4 s at 100 bpm.
MELODY = [
    (72, 1), (76, 1), (79, 1), (76, 1), (77, 1), (76, 1), (74, 2),
    (72, 1), (74, 1), (76, 1), (72, 1), (74, 2), (67, 2),
    (69, 1), (72, 1), (76, 1), (74, 1), (72, 1), (69, 1), (67, 2),
    (65, 1), (69, 1), (72, 1), (71, 1), (72, 4),
    (76, 1), (79, 1), (81, 1), (79, 1), (77, 1), (76, 1), (74, 2),
    (72, 1), (76, 1), (74, 1), (71, 1), (72, 2), (79, 2),
    (77, 1), (76, 1), (74, 1), (72, 1), (74, 1), (76, 1), (72, 2),
    (71, 1), (74, 1), (67, 1), (71, 1), (72, 4),
]
CHORDS = [(48, 52, 55), (53, 57, 60), (55, 59, 62), (48, 52, 55)] * 4   # one chord per bar


def freq(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def music(path):
    bars = len(CHORDS)
    total = int(round(bars * 4 * BEAT * RATE))
    buf = [0.0] * total

    def note(midi, start, length, amp, bright):
        f = freq(midi)
        n0 = int(start * RATE)
        n = int((length + 0.6) * RATE)
        for i in range(n):
            t = i / RATE
            env = min(1.0, t / 0.01) * math.exp(-t * (2.2 if bright else 1.2))
            if t > length:
                env *= max(0.0, 1.0 - (t - length) / 0.6)
            v = (math.sin(2 * math.pi * f * t) + 0.25 * math.sin(4 * math.pi * f * t) * bright +
                 0.1 * math.sin(6 * math.pi * f * t))
            # wrap round so the tail of the last bar sounds under the first: a seamless loop
            buf[(n0 + i) % total] += amp * env * v

    t = 0.0
    for m, beats in MELODY:
        note(m, t, beats * BEAT * 0.9, 0.22, 1)
        t += beats * BEAT
    for bar, chord in enumerate(CHORDS):
        for b in range(4):
            start = (bar * 4 + b) * BEAT
            note(chord[0] - 12 if b % 2 == 0 else chord[0], start, BEAT * 0.8, 0.16, 0)
            if b in (1, 3):
                for m in chord[1:]:
                    note(m, start, BEAT * 0.6, 0.07, 0)
    # Short fades at both ends: an MP3 decoder adds a few milliseconds of silence around the
    # stream, and a fade keeps that seam from clicking when the music loops.
    fade = int(0.03 * RATE)
    for i in range(fade):
        g = i / fade
        buf[i] *= g
        buf[total - 1 - i] *= g
    peak = max(abs(v) for v in buf) or 1.0
    write_wav(path, [v / peak * 0.7 for v in buf])


def make_music(out, tmp):
    raw = os.path.join(tmp, "music.wav")
    music(raw)
    norm = os.path.join(tmp, "musicn.wav")
    normalise(raw, norm, MUSIC_LUFS)
    os.remove(raw)
    encode(norm, out, 96)
