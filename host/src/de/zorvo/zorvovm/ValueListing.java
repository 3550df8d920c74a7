package de.zorvo.zorvovm;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * --list: each value's id, type, where it is kept and its range in the value's own texts, the
 * choices of a choice value, and the presets the article offers.
 */
final class ValueListing {
    private final Controller controller;
    private final ValueNames names;
    private final ValueTexts texts;

    ValueListing(Controller controller, ValueNames names, ValueTexts texts) {
        this.controller = controller;
        this.names = names;
        this.texts = texts;
    }

    void list(String pattern, PrintStream out) {
        List<ValueNames.Entry> found = names.find(pattern);
        if (found.isEmpty()) {
            throw new UserError(ExitStatus.USAGE, "no value name matches \"" + pattern + "\": " + nothingFound(pattern));
        }
        out.printf("%5s  %-40s %-11s %-9s %s%n", "id", "name", "type", "kept", "range");
        for (ValueNames.Entry entry : found) {
            ValueInfo info = controller.describe(entry.id, 0);
            out.printf("%5d  %-40s %-11s %-9s %s%n", entry.id, entry.name, entry.type, kept(info), rangeText(entry, info));
            List<String> choices = listedChoices(entry, info);
            if (!choices.isEmpty()) {
                out.println(wrapped("       choices: ", String.join(", ", choices)));
            }
            if (entry.name.equals(PRESET_VALUE)) {
                // Which numbers are presets depends on the article: the range alone does not tell. A
                // configuration is named where its sets add numbers (a base set alone adds none).
                java.util.SortedSet<Integer> sets = configurationSets(controller.getRecordChain());
                out.println("       presets of article " + controller.getSettings().getArticleNumber()
                        + (sets.isEmpty() || sets.last() == 0 ? "" : " and the configuration") + ": "
                        + presets(controller, names) + (sets.contains(0)
                                ? " (0 loads the defaults and the configuration's presets of 0)"
                                : " (0 loads the defaults alone)"));
            }
        }
        out.println(found.size() + (found.size() == 1 ? " value" : " values"));
    }

    /** Names shown as the nearest to a pattern that finds nothing. */
    private static final int NEAREST = 5;

    /**
     * Why a pattern found nothing, by its rule, and the names nearest to it: those it finds
     * anywhere in the name (a glob matches from the start), else those fewest edits away.
     */
    private String nothingFound(String pattern) {
        String typed = pattern.strip();
        boolean glob = typed.contains("*") || typed.contains("?");
        String rule = glob ? "a pattern with * or ? matches the whole name from its start (one without them,"
                + " any part of it)" : "a pattern without * or ? matches any part of the name";
        List<String> nearest = new ArrayList<>();
        String anywhere = null;
        if (glob && !typed.startsWith("*")) {
            anywhere = "*" + typed;
            for (ValueNames.Entry entry : names.find(anywhere)) {
                nearest.add(entry.name);
            }
        }
        int more = Math.max(0, nearest.size() - NEAREST);
        if (nearest.isEmpty()) {
            anywhere = null;
            nearest.addAll(names.suggest(typed.replace("*", "").replace("?", "")));
        }
        if (nearest.isEmpty()) {
            return rule + "; no name is near it";
        }
        return rule + "; the nearest names: " + String.join(", ", nearest.subList(0, Math.min(NEAREST, nearest.size())))
                + (more > 0 ? " and " + more + " more" : "")
                + (anywhere != null ? " (\"" + anywhere + "\" finds them)" : "");
    }

    /** The value that holds the preset chosen last; its numbers depend on the article. */
    static final String PRESET_VALUE = "Schema";

    /**
     * The numbers of the value-preset sets a configuration-record chain holds (none for null):
     * Schema offers each as a preset, and 0 loads set 0 over the defaults. The host checked the
     * chain before it handed it over.
     */
    static java.util.SortedSet<Integer> configurationSets(byte[] chain) {
        return chain == null ? new java.util.TreeSet<>() : ConfigurationFiles.check(chain).sets;
    }

    /** The presets this controller's article offers, as runs ("1 .. 9, 21 .. 22"), by its own check. */
    static String presets(Controller controller, ValueNames names) {
        ValueNames.Entry schema = names.byName(PRESET_VALUE);
        return ValueTexts.offeredRuns(controller, schema.id, controller.describe(schema.id, 0), 1);
    }

    /**
     * A line about a preset the settings hold that this article does not offer (settings made with
     * another article or configuration), or null: the value reads as a number the controller would refuse.
     */
    static String unofferedPreset(Controller controller, ValueNames names) {
        ValueNames.Entry schema = names.byName(PRESET_VALUE);
        int held = controller.getValues(new int[] {schema.id})[0];
        if (held == 0 || controller.nativeCheckValue(schema.id, held) == 0) {
            return null;
        }
        return PRESET_VALUE + ": the settings hold preset " + held + ", which this article ("
                + controller.getSettings().getArticleNumber() + ") does not offer (its presets are "
                + presets(controller, names) + "): they were made with another article or configuration"
                + " (--config), and the controller runs on them as they are.";
    }

    /**
     * The choices of a choice value, "text (raw)" each: every candidate of a short range when they
     * all print a text of words; the systems the scheme table offers for Solar_SystemId. Empty
     * for other values.
     */
    private List<String> listedChoices(ValueNames.Entry entry, ValueInfo info) {
        List<String> listed = new ArrayList<>();
        if (info.isComputed() || info.isGroup() || entry.blockLength() > 0 || info.kept == ValueInfo.Kept.NOWHERE
                && !info.isAlias()) {
            return listed;
        }
        if (entry.name.equals("Solar_SystemId")) {
            for (int aa = 0; aa <= 3; aa++) {
                for (int bb = 0; bb <= 5; bb++) {
                    for (int cc = 0; cc <= 9; cc++) {
                        int number = aa * 10000 + bb * 100 + cc;
                        if (number > 0 && controller.nativeCheckValue(entry.id, number) == 0) {
                            listed.add(texts.text(entry.id, number));
                        }
                    }
                }
            }
            return listed;
        }
        long count = ((long) info.nominalMax - info.nominalMin) / info.step + 1;
        // Two choices show in the range already ("Nein .. Ja").
        if (count < 3 || count > ValueTexts.LISTED_CHOICES) {
            return listed;
        }
        Map<String, Integer> numbered = texts.numberedChoices(entry, info);
        if (numbered != null) {
            numbered.forEach((text, v) -> listed.add(text + " (" + v + ")"));
            return listed;
        }
        for (long v = info.nominalMin; v <= info.nominalMax; v += info.step) {
            String text = controller.nativeFormatValue(entry.id, (int) v).trim();
            if (text.isEmpty() || ValueTexts.Patterns.NUMBER.matcher(text).matches() || ValueTexts.Patterns.TIME.matcher(text).matches()) {
                return new ArrayList<>();
            }
            listed.add(text + " (" + v + ")");
        }
        return listed;
    }

    /** A long line broken at ", " to about 100 columns, the rest indented as the first. */
    private static String wrapped(String head, String text) {
        StringBuilder lines = new StringBuilder(head);
        int column = head.length();
        for (String part : text.split(", ")) {
            if (column > head.length() && column + part.length() + 2 > 100) {
                lines.append(",\n").append(" ".repeat(head.length()));
                column = head.length();
            } else if (column > head.length()) {
                lines.append(", ");
                column += 2;
            }
            lines.append(part);
            column += part.length();
        }
        return lines.toString();
    }

    private static String kept(ValueInfo info) {
        if (info.isComputed()) {
            return "computed";
        }
        if (info.isAlias()) {
            return "alias";
        }
        if (info.isGroup()) {
            return "group";
        }
        switch (info.kept) {
            case CARRIED:
                return "carried";
            case SETTINGS:
                return "setting";
            case STORED:
                return "stored";
            case VOLATILE:
                return "volatile";
            default:
                return "-";
        }
    }

    private String rangeText(ValueNames.Entry entry, ValueInfo info) {
        if (info.isGroup() || info.isComputed() || entry.blockLength() > 0) {
            return "-";
        }
        if (info.min == info.max && info.nominalMin == info.nominalMax) {
            // A kept value without a range of its own is a counter the controller runs, a volatile
            // one a reading or state it sets (SystemdatumLevel: 0..0, yet 3 or 6 when read).
            if (info.kept == ValueInfo.Kept.STORED) {
                return "counted by the controller";
            }
            return info.kept == ValueInfo.Kept.VOLATILE ? "set by the controller"
                    : "constant " + texts.text(entry.id, info.min);
        }
        return info.range(v -> texts.text(entry.id, v), texts.stepText(entry, info));
    }
}
