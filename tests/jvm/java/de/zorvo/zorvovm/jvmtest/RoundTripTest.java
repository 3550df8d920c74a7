package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.ValueCommandsAccess;
import de.zorvo.zorvovm.ValueInfo;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.HostSettings;

import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Every settable value of a commissioned controller goes back through --set as --get prints it:
 * get, set the same text, get again, and the raw value is the same. Each value is tried at what
 * it holds, at the ends of its range and in its middle (written raw first), on the article given
 * (the default one, or another edition). Choices are taken in the current language and in
 * English.
 */
public final class RoundTripTest {
    private RoundTripTest() {}

    private static final Pattern GET = Pattern.compile("(\\S+) = (.*)   \\[raw (-?\\d+)\\]");

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        int article = args.length > 0 ? Integer.parseInt(args[0]) : HostSettings.DEFAULT_ARTICLE_NUMBER;
        Controller controller = new Controller(HostSettings.defaults().withDataDirectory(TestFiles.freshDataDirectory())
                .withArticleNumber(article));
        Check.equal(0, controller.nativeRun(), "the controller starts");
        ValueNames names = ValueNames.load();
        ValueCommandsAccess commands = new ValueCommandsAccess(controller, names);
        Check.that(commands.set("InbetriebnahmeAbgeschlossen=Ja") == null, "the controller is commissioned");

        int values = 0;
        int tried = 0;
        List<String> faults = new ArrayList<>();
        for (ValueNames.Entry entry : names.find("")) {
            ValueInfo info = controller.describe(entry.id, 0);
            if (info.isComputed() || info.isGroup() || entry.blockLength() > 0) {
                continue;
            }
            ValueInfo target = info.isAlias() ? controller.describe(info.target, 0) : info;
            // The settings and the kept counters; the readings of the running controller change
            // under the test. A constant cannot be set, nor a value whose limits cross (a store's
            // rank where the plant has no store); a scheme or preset number rewrites the
            // other settings (its own round trip is below).
            if (target.kept != ValueInfo.Kept.SETTINGS && target.kept != ValueInfo.Kept.STORED
                    || !info.isAlias() && info.min == info.max && info.nominalMin == info.nominalMax
                    || !info.isAlias() && info.min > info.max
                    || entry.name.equals("Schema") || entry.name.equals("Solar_SystemId")) {
                continue;
            }
            values++;
            int held = controller.getValues(new int[] {entry.id})[0];
            long middle = info.nominalMin + ((long) info.nominalMax - info.nominalMin) / info.step / 2 * info.step;
            int rawId = info.isAlias() ? info.target : entry.id;
            for (long candidate : new long[] {held, info.nominalMin, info.nominalMax, middle}) {
                int value = (int) candidate;
                if (candidate != held && controller.nativeCheckValue(entry.id, value) != 0) {
                    continue;  // not a value the checked write takes now
                }
                if (candidate != held && entry.name.equals("Bedienercode")) {
                    continue;  // a number that is none of the operator codes is not kept (below)
                }
                controller.setValues(new int[] {rawId}, new int[] {value});
                tried++;
                String fault = roundTrip(commands, entry.name, info.isAlias() ? null : value);
                if (fault != null && movedByTheController(controller, names, rawId, value)) {
                    fault = null;  // the running controller writes it itself: no text to compare
                }
                if (fault != null) {
                    faults.add(fault);
                }
            }
            controller.setValues(new int[] {rawId}, new int[] {held});
        }
        Check.that(values > 8000, "the settable values were tried: " + values + " values, " + tried + " texts");
        for (String fault : faults.subList(0, Math.min(20, faults.size()))) {
            System.out.println("       " + fault);
        }
        Check.equal(0, faults.size(), "every --get text goes back through --set to the same raw value");

        // The scheme's and the preset's numbers, and choices in English while the controller
        // shows German.
        for (String name : new String[] {"Solar_SystemId", "Schema"}) {
            String fault = roundTrip(commands, name, null);
            Check.that(fault == null, name + " goes back as --get prints it" + (fault == null ? "" : ": " + fault));
        }
        int code = names.byName("Bedienercode").id;
        for (int value : new int[] {9843, 7315}) {
            controller.setValues(new int[] {code}, new int[] {value});
            String fault = roundTrip(commands, "Bedienercode", null);
            Check.that(fault == null, "the operator code " + value + " goes back as --get prints it"
                    + (fault == null ? "" : ": " + fault));
        }
        controller.setValues(new int[] {code}, new int[] {0});
        Check.that(commands.set("Language=Deutsch") == null, "the controller shows German");
        Check.that(commands.set("Heizung_Heizkreis1_Betriebsart=Night") == null
                && commands.get("Heizung_Heizkreis1_Betriebsart").startsWith("Heizung_Heizkreis1_Betriebsart = Nacht"),
                "a choice is taken in English too: Night is Nacht");
        Check.that(commands.set("Heizung_Heizkreis1_Betriebsart=tag") == null
                && commands.get("Heizung_Heizkreis1_Betriebsart").contains("[raw 1]"),
                "and in the current language, any case");
        Check.that(commands.set("Language=English") == null, "the controller shows English");
        Check.that(commands.set("Heizung_Heizkreis1_Betriebsart=Night") == null
                && commands.get("Heizung_Heizkreis1_Betriebsart").contains("[raw 2]"),
                "English choices in English");
        Check.finish();
    }

    /**
     * Whether the running controller changes the value by itself: written raw, it no longer holds
     * after two of the controller's seconds (counted by its operating seconds, not by the clock).
     */
    private static boolean movedByTheController(Controller controller, ValueNames names, int rawId, int value) {
        int seconds = names.byName("Betriebssekunden").id;
        controller.setValues(new int[] {rawId}, new int[] {value});
        int begin = controller.getValues(new int[] {seconds})[0];
        Check.eventually(30_000, () -> controller.getValues(new int[] {seconds})[0] - begin >= 2);
        return controller.getValues(new int[] {rawId})[0] != value;
    }

    /** get, set the text, get again: null when the raw value stayed, else what happened. */
    private static String roundTrip(ValueCommandsAccess commands, String name, Integer written) {
        Matcher before = GET.matcher(commands.get(name));
        if (!before.matches()) {
            return name + ": --get printed " + commands.get(name);
        }
        if (written != null && !before.group(3).equals(Integer.toString(written))) {
            return null;  // the running controller moved it (a timer counting on): no text to compare
        }
        // A value the running controller writes itself (a timer, a state) may change between the
        // set and the get on a busy machine: a text read back wrong is a fault only when it does so
        // every time, while a race with the controller does not repeat.
        String fault = null;
        for (int attempt = 0; attempt < 3; attempt++) {
            String refused = commands.set(name + "=" + before.group(2));
            if (refused != null) {
                return name + ": \"" + before.group(2) + "\" refused: " + refused;
            }
            String shown = commands.get(name);
            Matcher after = GET.matcher(shown);
            if (after.matches() && after.group(3).equals(before.group(3))) {
                return null;
            }
            fault = name + ": \"" + before.group(2) + "\" [raw " + before.group(3) + "] came back as " + shown;
        }
        return fault;
    }
}
