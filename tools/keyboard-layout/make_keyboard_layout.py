#!/usr/bin/env python3
"""Writes the keyboard's interface description, resources/agent/Resources/QV_KeyboardViewController.json.

The two layouts are drawn up here as rows of keys in key widths (units), the way a notebook's ANSI
keyboard is measured, and turned into frames; the JSON it writes is what ships. Run it from anywhere
after changing a key:

    python3 tools/keyboard-layout/make_keyboard_layout.py

Every key is a QV_KeyboardButton with a QV_KeyboardButtonCell that sends keyPressed: to the
controller and carries its tag of the key map. Titles: the regular title, and an alternate title
"shift:alt:shift+alt:cmd:fn" (no part may be empty or hold a colon). A key with a picture has the
regular title " " and " " parts, so its picture stays in every state but those with a real title.
The layout key and the close button carry tags outside the key map (100 and 101), so that a lookup
by a key's tag never finds them.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "resources", "agent", "Resources", "QV_KeyboardViewController.json")

# The view as the description lays it out: the standard layout's panel (3.0 : 1.3).
WIDTH, HEIGHT = 900.0, 390.0
# The function layout is drawn at its own panel size (3.0 : 0.34) and stretched to the view's
# height, so that it comes out right once the panel takes that layout's shape.
FUNCTION_HEIGHT = 102.0
MARGIN = 10.0  # around the keys
GAP = 4.0  # between two keys
UNITS_PER_ROW = 15.0
TOP_ROW_SHARE = 0.6  # the top row's height in full rows

LAYOUT_KEY_TAG = 100
CLOSE_BUTTON_TAG = 101

CHARACTER_FONT = {"name": "", "size": 16}
WORD_FONT = {"name": "", "size": 11}
PROPORTIONAL = ["minX", "width", "maxX", "minY", "height", "maxY"]

PICTURE_PARTS = ":".join([" "] * 5)


def character(tag, regular, shift, alt, shift_alt):
    """A character key: what shift, option and both give on a US keyboard; command and fn show it plain."""
    return {"tag": tag, "title": regular, "alternateTitle": ":".join([shift, alt, shift_alt, regular, regular]),
            "continuous": True, "font": CHARACTER_FONT}


def word(tag, title, continuous=False, toggle=False):
    key = {"tag": tag, "title": title, "font": WORD_FONT}
    if continuous:
        key["continuous"] = True
    if toggle:
        key["buttonType"] = "pushOnPushOff"
    return key


def picture(tag, image, continuous=False, fn_title=None):
    parts = [" "] * 4 + [fn_title or " "]
    key = {"tag": tag, "title": " ", "alternateTitle": ":".join(parts), "image": image, "font": WORD_FONT}
    if continuous:
        key["continuous"] = True
    return key


def control(tag, image, action, outlet_id=None):
    """A control of the panel that is no key: drawn like one, sending its own action."""
    key = {"tag": tag, "title": " ", "alternateTitle": PICTURE_PARTS, "image": image, "font": WORD_FONT,
           "action": action}
    if outlet_id:
        key["id"] = outlet_id
    return key


# The pictures are drawn at build time into the agent bundle (tools/keyboard-images).
TOP_ROW_PICTURES = ["key-brightness-down", "key-brightness-up", "key-mission-control", "key-launchpad",
                    "key-illumination-down", "key-illumination-up", "key-previous", "key-play-pause", "key-next",
                    "key-mute", "key-volume-down", "key-volume-up"]


def escape():
    return word(0, "esc")


def function_keys():
    return [picture(n, TOP_ROW_PICTURES[n - 1], fn_title="F%d" % n) for n in range(1, 13)]


def eject():
    return picture(13, "key-eject")


def fn():
    return word(67, "fn", toggle=True)


def width(key, units):
    key["units"] = units
    return key


# Rows from the top; each key's width in units (1 when not given).
NUMBER_ROW = [
    character(14, "`", "~", "`", "`"), character(15, "1", "!", "¡", "⁄"), character(16, "2", "@", "™", "€"),
    character(17, "3", "#", "£", "‹"), character(18, "4", "$", "¢", "›"), character(19, "5", "%", "∞", "ﬁ"),
    character(20, "6", "^", "§", "ﬂ"), character(21, "7", "&", "¶", "‡"), character(22, "8", "*", "•", "°"),
    character(23, "9", "(", "ª", "·"), character(24, "0", ")", "º", "‚"), character(25, "-", "_", "–", "—"),
    character(26, "=", "+", "≠", "±"), width(word(27, "delete", continuous=True), 2),
]
TAB_ROW = [
    width(word(28, "tab"), 1.5),
    character(29, "q", "Q", "œ", "Œ"), character(30, "w", "W", "∑", "„"), character(31, "e", "E", "´", "´"),
    character(32, "r", "R", "®", "‰"), character(33, "t", "T", "†", "ˇ"), character(34, "y", "Y", "¥", "Á"),
    character(35, "u", "U", "¨", "¨"), character(36, "i", "I", "ˆ", "ˆ"), character(37, "o", "O", "ø", "Ø"),
    character(38, "p", "P", "π", "∏"), character(39, "[", "{", "“", "”"), character(40, "]", "}", "‘", "’"),
    width(character(41, "\\", "|", "«", "»"), 1.5),
]
# The colon cannot be a title (it separates them): shift-semicolon shows the ratio sign instead.
# Shift-option-K gives a character no font here has; the key shows a blank then.
CAPS_ROW = [
    width(word(42, "caps lock", toggle=True), 1.75),
    character(43, "a", "A", "å", "Å"), character(44, "s", "S", "ß", "Í"), character(45, "d", "D", "∂", "Î"),
    character(46, "f", "F", "ƒ", "Ï"), character(47, "g", "G", "©", "˝"), character(48, "h", "H", "˙", "Ó"),
    character(49, "j", "J", "∆", "Ô"), character(50, "k", "K", "˚", " "), character(51, "l", "L", "¬", "Ò"),
    character(52, ";", "∶", "…", "Ú"), character(53, "'", "\"", "æ", "Æ"),
    width(word(54, "return"), 2.25),
]
SHIFT_ROW = [
    width(word(55, "shift", toggle=True), 2.25),
    character(56, "z", "Z", "Ω", "¸"), character(57, "x", "X", "≈", "˛"), character(58, "c", "C", "ç", "Ç"),
    character(59, "v", "V", "√", "◊"), character(60, "b", "B", "∫", "ı"), character(61, "n", "N", "˜", "˜"),
    character(62, "m", "M", "µ", "Â"), character(63, ",", "<", "≤", "¯"), character(64, ".", ">", "≥", "˘"),
    character(65, "/", "?", "÷", "¿"),
    width(word(66, "shift", toggle=True), 2.75),
]
# The up and down arrows share one key's place, one above the other.
BOTTOM_ROW = [
    fn(), word(68, "control", toggle=True), word(69, "option", toggle=True),
    width(word(70, "command", toggle=True), 1.25),
    width({"tag": 71, "title": "", "continuous": True, "font": WORD_FONT}, 5.5),
    width(word(72, "command", toggle=True), 1.25), word(73, "option", toggle=True),
    picture(74, "key-arrow-left", continuous=True),
    {"stacked": [picture(77, "key-arrow-up", continuous=True), picture(75, "key-arrow-down", continuous=True)]},
    picture(76, "key-arrow-right", continuous=True),
]


def top_row(extra):
    return [escape()] + function_keys() + [eject()] + extra


def key_object(key, frame):
    key = dict(key)
    key.pop("units", None)
    obj = {"class": "QV_KeyboardButton"}
    if "id" in key:
        obj["id"] = key.pop("id")
    obj["frame"] = [round(v, 2) for v in frame]
    obj["autoresizingMask"] = PROPORTIONAL
    obj["cell"] = {"class": "QV_KeyboardButtonCell"}
    obj.update(key)
    obj["target"] = "fileOwner"
    obj.setdefault("action", "keyPressed:")
    return obj


def lay_row(keys, top, height, width_available, left, unit=None):
    """Frames for one row whose top edge is at `top` (y grows upward)."""
    units = sum(k.get("units", 1) for k in keys)
    unit = unit or width_available / units
    x = left
    objects = []
    for key in keys:
        w = key.get("units", 1) * unit
        if "stacked" in key:
            upper, lower = key["stacked"]
            half = height / 2
            objects.append(key_object(upper, [x + GAP / 2, top - half + GAP / 2, w - GAP, half - GAP]))
            objects.append(key_object(lower, [x + GAP / 2, top - height + GAP / 2, w - GAP, half - GAP]))
        else:
            objects.append(key_object(key, [x + GAP / 2, top - height + GAP / 2, w - GAP, height - GAP]))
        x += w
    return objects


def standard_layout():
    inner_width = WIDTH - 2 * MARGIN
    full_row = (HEIGHT - 2 * MARGIN) / (5 + TOP_ROW_SHARE)
    top = HEIGHT - MARGIN
    extra = [control(LAYOUT_KEY_TAG, "key-layout", "toggleKeyboard:"),
             control(CLOSE_BUTTON_TAG, "close-button", "closeButtonPressed:", "closeButton")]
    keys = lay_row(top_row(extra), top, full_row * TOP_ROW_SHARE, inner_width, MARGIN)
    top -= full_row * TOP_ROW_SHARE
    for row in (NUMBER_ROW, TAB_ROW, CAPS_ROW, SHIFT_ROW, BOTTOM_ROW):
        keys += lay_row(row, top, full_row, inner_width, MARGIN, unit=inner_width / UNITS_PER_ROW)
        top -= full_row
    return keys


def function_layout():
    extra = [fn(), control(LAYOUT_KEY_TAG, "key-layout", "toggleKeyboard:"),
             control(CLOSE_BUTTON_TAG, "close-button", "closeButtonPressed:")]
    keys = lay_row(top_row(extra), FUNCTION_HEIGHT - MARGIN, FUNCTION_HEIGHT - 2 * MARGIN, WIDTH - 2 * MARGIN, MARGIN)
    stretch = HEIGHT / FUNCTION_HEIGHT
    for key in keys:
        x, y, w, h = key["frame"]
        key["frame"] = [x, round(y * stretch, 2), w, round(h * stretch, 2)]
    return keys


def container(ident, keys, hidden):
    return {"class": "NSView", "id": ident, "frame": [0, 0, WIDTH, HEIGHT], "autoresizingMask": ["width", "height"],
            "hidden": hidden, "subviews": keys}


def description():
    return {
        "fileOwner": {"class": "QV_KeyboardViewController", "outlets": {
            "view": "keyboard", "standardKeyContainerView": "standardKeys",
            "functionKeyContainerView": "functionKeys", "closeButton": "closeButton"}},
        "objects": [{"class": "NSView", "id": "keyboard", "frame": [0, 0, WIDTH, HEIGHT],
                     "autoresizingMask": ["width", "height"], "subviews": [
                         container("standardKeys", standard_layout(), False),
                         container("functionKeys", function_layout(), True)]}],
    }


def dump(value, indent=0):
    """JSON with one key per line, so that a change to a key is a one-line change."""
    pad = "  " * indent
    if isinstance(value, dict) and value.get("class") == "QV_KeyboardButton":
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, dict):
        items = [pad + "  " + json.dumps(k) + ": " + dump(v, indent + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and any(isinstance(v, dict) for v in value):
        items = [pad + "  " + dump(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value, ensure_ascii=False)


if __name__ == "__main__":
    with open(OUT, "w", encoding="utf-8") as out:
        out.write(dump(description()) + "\n")
