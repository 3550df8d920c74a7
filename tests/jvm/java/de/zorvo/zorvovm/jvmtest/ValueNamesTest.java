package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.ValueNames;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;

/**
 * The value names found by their searches of the listing's two parts agree with the listing taken
 * apart, for every value of the build's listing; and on small listings of our own: names shared
 * apart from case, names and ids missing, a listing without the names' part.
 */
public final class ValueNamesTest {
    private ValueNamesTest() {}

    private static final String PROPERTY = "zorvovm.names";

    static void same(ValueNames.Entry expected, ValueNames.Entry actual, String what) {
        Check.that(actual != null && actual.id == expected.id && actual.name.equals(expected.name)
                && actual.type.equals(expected.type), what + ": " + expected.name + " (" + expected.id + ")");
    }

    /** Every value of the build's listing, found by name in any case and by id, without the maps. */
    static void everyValue() {
        System.clearProperty(PROPERTY);
        List<ValueNames.Entry> all = ValueNames.load().find(null);
        Check.atLeast(16000, all.size(), "the build's listing holds the values");
        ValueNames searched = ValueNames.load();
        for (ValueNames.Entry entry : all) {
            same(entry, searched.byName(entry.name), "found by its name");
            same(entry, searched.byNameIgnoringCase(entry.name.toUpperCase(Locale.ROOT)), "found in upper case");
            same(entry, searched.byNameIgnoringCase(entry.name.toLowerCase(Locale.ROOT)), "found in lower case");
            same(entry, searched.byId(entry.id), "found by its id");
        }
        Check.that(searched.byName(all.get(0).name.toUpperCase(Locale.ROOT) + "x") == null, "a longer name is none");
        Check.that(searched.byName(all.get(0).name.toLowerCase(Locale.ROOT)) == null
                || all.get(0).name.equals(all.get(0).name.toLowerCase(Locale.ROOT)), "byName takes the exact case");
        Check.that(searched.byId(0) == null && searched.byId(Integer.MAX_VALUE) == null, "ids not listed are none");
        Check.that(searched.byName("Bedienercode") != null
                && searched.byNameIgnoringCase("Bedienercod\u00e9") == null, "a letter beyond ASCII matches none");
    }

    static ValueNames listing(Path folder, String text) throws IOException {
        Path file = folder.resolve("names-" + Integer.toHexString(text.hashCode()) + ".tsv");
        Files.write(file, text.getBytes(StandardCharsets.US_ASCII));
        System.setProperty(PROPERTY, file.toString());
        return ValueNames.load();
    }

    /** A listing as the build writes it, by hand: the ids' part, then the names by lower case. */
    static String written(String entries, String byName) {
        String header = "# id\tname\ttype; then name\tid by name from byte %010d\n";
        return String.format(header, String.format(header, 0).length() + entries.length()) + entries + byName;
    }

    static void shared(Path folder) throws IOException {
        String entries = "3\tAbc\tu8\n5\tABC\ti16\n9\tabc\tu32\n12\tAbd\tu8\n40\tPumpe\tgroup\n";
        String byName = "ABC\t5\nAbc\t3\nabc\t9\nAbd\t12\nPumpe\t40\n";
        for (boolean indexed : new boolean[] {true, false}) {
            String what = indexed ? "searched: " : "without the names' part: ";
            ValueNames names = listing(folder, indexed ? written(entries, byName) : "# id\tname\ttype\n" + entries);
            Check.equal(9, names.byName("abc").id, what + "the exact spelling of a shared name");
            Check.equal(5, names.byNameIgnoringCase("ABC").id, what + "the exact spelling first");
            Check.that(names.byNameIgnoringCase("aBc") == null, what + "a name three values share apart from case");
            Check.that(names.byName("aBc") == null, what + "no value of that exact spelling");
            Check.equal(12, names.byNameIgnoringCase("ABD").id, what + "a name of its own in any case");
            Check.equal(40, names.byNameIgnoringCase("pumpe").id, what + "the last name");
            Check.that(names.byNameIgnoringCase("Ab") == null && names.byNameIgnoringCase("Abcd") == null
                    && names.byNameIgnoringCase("") == null, what + "part of a name or more is none");
            Check.that(names.byName("A") == null && names.byName("Zz") == null, what + "before and after all names");
            Check.equal(3, names.byId(3).id, what + "the first id");
            Check.equal(40, names.byId(40).id, what + "the last id");
            Check.that(names.byId(4) == null && names.byId(1) == null && names.byId(41) == null,
                    what + "ids between, before and after are none");
            Check.equal(5, names.size(), what + "five values");
        }
    }

    public static void main(String[] args) throws IOException {
        everyValue();
        Path folder = Files.createTempDirectory("zvm-names");
        try {
            shared(folder);
        } finally {
            try (var files = Files.list(folder)) {
                for (Path file : (Iterable<Path>) files::iterator) {
                    Files.delete(file);
                }
            }
            Files.delete(folder);
        }
        Check.finish();
    }
}
