package de.zorvo.zorvovm;

/**
 * One value command of the command line as the user gave it, in the order given: its kind (the
 * option) and its argument; with the kinds and the words their messages name them in.
 */
final class ValueCommand {
    enum Kind {
        GET("--get", "VALUE", "a value's name or id, as in --get Language", "one name", false),
        LIST("--list", "PATTERN", null, "one pattern", false),
        SET("--set", "VALUE=X", "a value's name or id and what to set it to, as in --set Language=English",
                "one VALUE=X", true),
        SET_RAW("--set-raw", "VALUE=N", "a value's name or id and a raw number, as in --set-raw Language=1",
                "one VALUE=N", true),
        EXPORT("--export", "FILE", "the name of the file to write", "one file", false),
        IMPORT("--import", "FILE", "the name of a settings file", "one file", true);

        final String option;
        /** The argument as --help shows it, and what it is in words. */
        final String argument;
        final String needs;
        /** What it takes, once a command: a second word after it is told so. */
        final String one;
        /** It changes settings: all such commands of a run change all or nothing. */
        final boolean changes;

        Kind(String option, String argument, String needs, String one, boolean changes) {
            this.option = option;
            this.argument = argument;
            this.needs = needs;
            this.one = one;
            this.changes = changes;
        }
    }

    /**
     * The words the user gives the value commands in where a message is read, which its hints
     * name: the command line's options, or the headless console's commands (which write no value
     * raw and take no start option).
     */
    enum Words {
        COMMAND_LINE("--"),
        CONSOLE("");

        /** What the command's word starts with: "--" for an option. */
        private final String prefix;

        Words(String prefix) {
            this.prefix = prefix;
        }

        /** The command that lists values. */
        String list() {
            return prefix + "list";
        }

        /** The command that sets a value as the menus do. */
        String set() {
            return prefix + "set";
        }

        /** Said of a byte block that a checked write refuses. */
        String blockWrite() {
            return this == COMMAND_LINE ? ": write it a 4-byte word at a time with --set-raw NAME:WORD=N"
                    : ", which the console does not write";
        }

        /** Where another article number is given. */
        String article() {
            return this == COMMAND_LINE ? " (--article, see --help)" : ", which the host is given when it starts";
        }
    }

    final Kind kind;
    final String argument;

    ValueCommand(Kind kind, String argument) {
        this.kind = kind;
        this.argument = argument;
    }

    /** How the user wrote it, for messages. */
    String written() {
        return argument.isEmpty() ? kind.option : kind.option + " " + argument;
    }
}
