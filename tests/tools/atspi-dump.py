#!/usr/bin/python3
# Prints what an application tells screen readers over AT-SPI: one line an accessible,
# indented by depth: its role, its name in quotes, and its actions but "SetFocus" in
# parentheses. Usage: atspi-dump.py APPLICATION_NAME (waits up to 20 s for it).
import sys, time, warnings
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

warnings.simplefilter('ignore', DeprecationWarning)

def find_app(name, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and app.get_name() == name:
                return app
        time.sleep(0.3)
    return None

def dump(node, depth, out):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        role = child.get_role_name()
        line = "  " * depth + role + ' "' + (child.get_name() or "") + '"'
        try:
            action = child.get_action_iface()
            if action:
                names = [action.get_action_name(j) for j in range(action.get_n_actions())]
                names = [n for n in names if n.lower() not in ("setfocus", "set focus")]
                if names:
                    line += " (" + ", ".join(names) + ")"
        except Exception:
            pass
        out.append(line)
        if role not in ("text", "scroll bar", "entry", "password text"):
            dump(child, depth + 1, out)

app = find_app(sys.argv[1])
if app is None:
    print("no application", sys.argv[1], "on the accessibility bus", file=sys.stderr)
    sys.exit(2)
out = []
dump(app, 0, out)
print("\n".join(out))
