package de.zorvo.zorvovm;

import java.util.Locale;

/** The seven buttons by index, as the window's keys and the console's commands name them. */
final class ButtonNames {
    static final String[] NAMES = {"left", "right", "up", "down", "ok", "back", "function"};
    static final String[] LABELS = {"\u25c0", "\u25b6", "\u25b2", "\u25bc", "OK", "Back", "F"};

    private ButtonNames() {}

    /** The index of a button given as 1..7 or by name; -1 for none. */
    static int parse(String text) {
        String name = text.toLowerCase(Locale.ROOT);
        for (int i = 0; i < NAMES.length; i++) {
            if (NAMES[i].equals(name) || Integer.toString(i + 1).equals(name)) {
                return i;
            }
        }
        return -1;
    }
}
