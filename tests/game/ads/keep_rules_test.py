#!/usr/bin/env python3
"""Checks that the shrinker rules (java/keep-rules.pro) keep every Java name the native code
depends on: the classes, methods and fields it looks up through JNI, and the natives it binds by
their standard Java_... names. A name R8 renames or removes makes the lookup fail at run time on a
release build only, where the ad calls then silently do nothing.

Lookups are read from the native sources: FindClass / Get[Static]MethodID / Get[Static]FieldID
with string literals or file constants, and, through any function that passes its own parameters
on to one of those (eng::jni::getStaticMethodInfo, the ad bridge's callVoid...), the call sites of
that function. A lookup whose names cannot be read this way fails the check, so a new kind of
wrapper cannot slip past it.

Usage: keep_rules_test.py --source ROOT [--rules FILE]
Without --rules it also proves it can fail: each rule line that keeps a looked-up name is dropped
from a copy in turn, and the check must then report that name."""

import argparse
import pathlib
import re
import sys
import tempfile

# Native code that ships in the app. Tests are excluded, and so is the in-process Java stand-in:
# it implements FindClass and friends for hosts without a VM, it does not look up app classes.
SCAN_DIRS = ("engine", "game", "platform")
EXCLUDED = ("engine/jni/JavaStandIn",)
SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".mm")

# JNI primitive -> (kind, index of class argument, index of name, index of signature).
PRIMITIVES = {
    "FindClass": ("class", 0, None, None),
    "GetStaticMethodID": ("static method", 0, 1, 2),
    "GetMethodID": ("method", 0, 1, 2),
    "GetStaticFieldID": ("static field", 0, 1, 2),
    "GetFieldID": ("field", 0, 1, 2),
}

TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|//[^\n]*|/\*.*?\*/', re.S)


def strip_comments(text):
    # Comments name the facade class in prose; only code counts. Strings are kept as they are.
    return TOKEN.sub(lambda m: m.group(0) if m.group(0).startswith('"') else " " * len(m.group(0)),
                     text)


def split_args(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren, and the index after ')'."""
    depth, start, args, i = 0, open_paren + 1, [], open_paren
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return [a for a in args if a], i + 1
        elif c == "," and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    return None, len(text)


def enclosing_function(text, pos):
    """(name, parameter names) of the top-level function definition containing pos, or None."""
    best = None
    for m in re.finditer(r"^[A-Za-z_][^\n;{}]*?\b([A-Za-z_]\w*)\s*\(", text[:pos], re.M):
        best = m
    if best is None:
        return None
    params, end = split_args(text, best.end() - 1)
    if params is None or not re.match(r"\s*(const\s*)?(noexcept\s*)?\{", text[end:]):
        return None
    names = [re.findall(r"[A-Za-z_]\w*", p)[-1] for p in params if re.findall(r"[A-Za-z_]\w*", p)]
    return best.group(1), names


def looks_like_declaration(args):
    # "const char* name" or "Args... args": a type and a name, never an expression at a call.
    return any('"' not in a and "(" not in a and
               re.fullmatch(r"[\w:<>]+(?:\s+[\w:<>]+)*(?:\s*[*&]+\s*|\.\.\.\s*|\s+)[A-Za-z_]\w*", a)
               for a in args)


class Scanner:
    def __init__(self, root):
        self.root = root
        self.files = {}
        for d in SCAN_DIRS:
            for p in sorted((root / d).rglob("*")):
                rel = p.relative_to(root).as_posix()
                if p.suffix in SOURCE_SUFFIXES and not rel.startswith(EXCLUDED):
                    self.files[rel] = strip_comments(p.read_text(encoding="utf-8"))
        self.lookups = set()  # (kind, class in JNI form, name or None, signature or None)
        self.natives = set()  # (class in JNI form, method name)
        self.errors = []

    def constants(self, text):
        return dict(re.findall(r'\b([A-Za-z_]\w*)\s*=\s*("(?:\\.|[^"\\])*")\s*;', text))

    def resolve(self, arg, text, consts, params, call_pos):
        """A literal's value, ('param', i) for a parameter of the enclosing function, or None."""
        if arg.startswith('"') and arg.endswith('"'):
            return arg[1:-1]
        if arg in consts:
            return consts[arg][1:-1]
        if params and arg in params:
            return ("param", params.index(arg))
        # A jclass held in a local from FindClass(...) earlier in the same function.
        m = None
        for m in re.finditer(r"\b" + re.escape(arg) + r"\s*=\s*[\w>.-]*FindClass\s*\(", text[:call_pos]):
            pass
        if m:
            inner, _ = split_args(text, m.end() - 1)
            if inner:
                return self.resolve(inner[0], text, consts, params, m.start())
        return None

    def scan(self):
        # Function name -> the lookups it makes, each (kind, class, name, signature) where a slot is
        # ("param", i) for the call's i-th argument, a literal string, or None when not part of it.
        callees = {f: [(kind, *(None if a is None else ("param", a) for a in slots))]
                   for f, (kind, *slots) in PRIMITIVES.items()}
        seen = set()
        changed = True
        while changed:
            changed = False
            for rel, text in self.files.items():
                consts = self.constants(text)
                for callee, entries in list(callees.items()):
                    pattern = r"(?<![\w.:])(?:[\w:]*::|->|\.)?" + re.escape(callee) + r"\s*\("
                    for m in re.finditer(pattern, text):
                        for entry in list(entries):
                            if (rel, m.start(), callee, entry) in seen:
                                continue
                            seen.add((rel, m.start(), callee, entry))
                            changed |= self.site(rel, text, consts, m, callee, entry, callees)
        for text in self.files.values():
            for m in re.finditer(r"\bJNIEXPORT\b[^;{]*?\bJava_(\w+)\s*\(", text):
                self.natives.add(decode_native(m.group(1)))

    def site(self, rel, text, consts, m, callee, entry, callees):
        """Records the lookup one call site makes; True when it made its function a new wrapper."""
        args, _ = split_args(text, m.end() - 1)
        if args is None or looks_like_declaration(args):
            return False
        fn = enclosing_function(text, m.start())
        params = fn[1] if fn else None
        kind, *slots = entry
        values = []
        for slot in slots:
            if isinstance(slot, tuple):
                arg = args[slot[1]] if slot[1] < len(args) else None
                values.append(self.resolve(arg, text, consts, params, m.start()) if arg else None)
            else:
                values.append(slot)
        needed = [v for s, v in zip(slots, values) if s is not None]
        if any(v is None for v in needed):
            line = text.count("\n", 0, m.start()) + 1
            self.errors.append(f"{rel}:{line}: cannot read the Java names {callee} looks up here "
                               f"({', '.join(args)})")
            return False
        if any(isinstance(v, tuple) for v in values):
            # The enclosing function passes its parameters on: its own callers make the lookup.
            new = (kind, *values)
            if fn and new not in callees.setdefault(fn[0], []):
                callees[fn[0]].append(new)
                return True
            return False
        self.lookups.add((kind, *values))
        return False


def decode_native(mangled):
    """('com/sdk/X', 'method') from the part of a Java_... name after 'Java_'."""
    out, i = [], 0
    while i < len(mangled):
        c = mangled[i]
        if c == "_":
            nxt = mangled[i + 1:i + 2]
            if nxt == "_":  # an overload's argument signature follows
                break
            escaped = {"1": "_", "2": ";", "3": "["}
            if nxt in escaped:
                out.append(escaped[nxt])
                i += 2
                continue
            if nxt == "0":
                out.append(chr(int(mangled[i + 2:i + 6], 16)))
                i += 6
                continue
            out.append("/")
        else:
            out.append(c)
        i += 1
    full = "".join(out)
    return full.rsplit("/", 1)[0], full.rsplit("/", 1)[1]


JAVA_TYPES = {"V": "void", "Z": "boolean", "B": "byte", "C": "char", "S": "short", "I": "int",
              "J": "long", "F": "float", "D": "double"}


def java_types(signature):
    """(return type, [argument types]) in Java source form from a JNI signature like '(I)V'."""
    def one(s, i):
        dims = 0
        while s[i] == "[":
            dims, i = dims + 1, i + 1
        if s[i] == "L":
            end = s.index(";", i)
            t, i = s[i + 1:end].replace("/", "."), end + 1
        else:
            t, i = JAVA_TYPES[s[i]], i + 1
        return t + "[]" * dims, i
    args, i = [], 1
    while signature[i] != ")":
        t, i = one(signature, i)
        args.append(t)
    ret, _ = one(signature, i + 1)
    return ret, args


def glob_match(pattern, name):
    # The shrinker's class wildcards: ** crosses packages, * and ? do not.
    rx = re.escape(pattern).replace(r"\*\*", "\0").replace(r"\*", "[^.]*").replace(r"\?", "[^.]")
    return re.fullmatch(rx.replace("\0", ".*"), name) is not None


def type_match(pattern, t):
    if pattern == "***":
        return True
    if pattern == "%":
        return t in JAVA_TYPES.values() and t != "void"
    return glob_match(pattern, t)


MODIFIERS = {"public", "private", "protected", "static", "final", "native", "synchronized",
             "abstract", "volatile", "transient", "strictfp"}


def parse_rules(text):
    """[(line number, option, class pattern, [(line number, member pattern)])] of a rules file."""
    text = re.sub(r"#[^\n]*", "", text)
    rules = []
    for m in re.finditer(r"-(keep\w*)((?:,\w+)*)\s+(?:public\s+|final\s+)*(?:class|interface|enum)\s+"
                         r"([\w.$*?]+)\s*(\{([^}]*)\})?", text):
        members = []
        if m.group(4):
            body_start = m.start(5)
            for mm in re.finditer(r"[^;]+;", m.group(5)):
                entry = " ".join(mm.group(0).rstrip(";").split())
                if entry:
                    members.append((text.count("\n", 0, body_start + mm.start(0) + len(mm.group(0)) -
                                               len(mm.group(0).lstrip())) + 1, entry))
        rules.append((text.count("\n", 0, m.start()) + 1, m.group(1), m.group(3), members))
    return rules


def member_match(entry, kind, name, signature, native=False):
    words = entry.replace("(", " ( ").replace(")", " ) ").replace(",", " , ").split()
    mods = [w for w in words if w in MODIFIERS]
    rest = [w for w in words if w not in MODIFIERS]
    is_method = "method" in kind or native
    # A Java_ name does not tell whether the method is static; a lookup's kind does.
    if "static" in mods and "static" not in kind and not native:
        return False
    if "native" in mods and not native:
        return False
    if rest in (["*"],) or (rest == ["<methods>"] and is_method) or (rest == ["<fields>"] and not is_method):
        return True
    if is_method:
        if "(" not in rest or len(rest) < 4:
            return False
        ret, mname, args = rest[0], rest[1], [a for a in rest[3:rest.index(")")] if a != ","]
        if mname != "<methods>" and not glob_match(mname, name):
            return False
        if signature is None:  # a native bound by name: any overload of it
            return True
        jret, jargs = java_types(signature)
        if not type_match(ret, jret):
            return False
        if args == ["..."]:
            return True
        return len(args) == len(jargs) and all(type_match(p, t) for p, t in zip(args, jargs))
    if len(rest) != 2:
        return False
    return type_match(rest[0], java_types("()" + signature)[0]) and glob_match(rest[1], name)


# Options that stop the shrinker from renaming or removing the class itself.
CLASS_KEEPERS = {"keep", "keepnames", "keepclasseswithmembers", "keepclasseswithmembernames"}


def check(lookups, natives, rules):
    """(missing names, {rule line credited with keeping a name}) for a parsed rules file."""
    missing, used = [], set()

    def keep(cls, member_test, allow_names_only, what):
        dotted = cls.replace("/", ".")
        class_line = None
        member_line = None if member_test else 0
        for line, option, pattern, members in rules:
            if not glob_match(pattern, dotted):
                continue
            # The "names" options let the shrinker drop what nothing in Java reaches, and the
            # native code's lookups are invisible to it: only a native's callers are Java.
            if option.endswith("names") and not allow_names_only:
                continue
            if class_line is None and option in CLASS_KEEPERS:
                class_line = line
            if member_test and member_line is None:
                for mline, entry in members:
                    if member_test(entry):
                        member_line = mline
                        if option in CLASS_KEEPERS and class_line is None:
                            class_line = line
                        break
        if class_line is None or member_line is None:
            missing.append(what)
        else:
            used.add(class_line)
            if member_line:
                used.add(member_line)

    for kind, cls, name, sig in sorted(lookups, key=lambda l: tuple(x or "" for x in l)):
        if kind == "class":
            keep(cls, None, False, f"class {cls}")
        else:
            keep(cls, lambda s, k=kind, n=name, g=sig: member_match(s, k, n, g), False,
                 f"{kind} {cls}.{name}{sig}")
    for cls, name in sorted(natives):
        keep(cls, lambda s, n=name: member_match(s, "method", n, None, native=True), True,
             f"native {cls}.{name}")
    return missing, used


def run(root, rules_path):
    scanner = Scanner(root)
    scanner.scan()
    rules_text = rules_path.read_text(encoding="utf-8")
    missing, used = check(scanner.lookups, scanner.natives, parse_rules(rules_text))
    return scanner, rules_text, missing, used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--rules", type=pathlib.Path)
    ns = parser.parse_args()
    rules_path = ns.rules or ns.source / "java" / "keep-rules.pro"
    scanner, rules_text, missing, used = run(ns.source, rules_path)

    failed = False
    for e in scanner.errors:
        print("error:", e)
        failed = True
    if not scanner.lookups or not scanner.natives:
        print("error: found no JNI lookups or natives in the sources; the scan is broken")
        failed = True
    for name in missing:
        print(f"error: {rules_path} does not keep {name}")
        failed = True
    if ns.rules is None and not failed:
        failed = not self_check(ns.source, rules_text, scanner, used)
    if not failed:
        print(f"ok: {len(scanner.lookups)} lookups and {len(scanner.natives)} natives kept by "
              f"{rules_path.name}")
    return 1 if failed else 0


def self_check(root, rules_text, scanner, used):
    """Dropping any rule line the check relied on must make it report a name; and a lookup whose
    names it cannot read must be an error, not a pass."""
    ok = True
    lines = rules_text.splitlines(keepends=True)
    for n in sorted(used):
        cut = "".join(l for i, l in enumerate(lines, 1) if i != n)
        missing, _ = check(scanner.lookups, scanner.natives, parse_rules(cut))
        if not missing:
            print(f"error: without line {n} ({lines[n - 1].strip()}) the check still passes")
            ok = False
    with tempfile.TemporaryDirectory() as tmp:
        fixture = pathlib.Path(tmp)
        (fixture / "game").mkdir()
        (fixture / "game" / "Bridge.cpp").write_text(
            'jclass c(JNIEnv* env, const char* n) { return env->FindClass(n); }\n'
            'void f(JNIEnv* env, std::string s) { c(env, s.c_str()); c(env, "a/B"); }\n')
        fx = Scanner(fixture)
        fx.scan()
        if len(fx.errors) != 1 or fx.lookups != {("class", "a/B", None, None)}:
            print(f"error: fixture with one unreadable lookup gave {fx.errors} {fx.lookups}")
            ok = False
    return ok


if __name__ == "__main__":
    sys.exit(main())
