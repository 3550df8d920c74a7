package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.HostSettings;

import java.util.Arrays;

/**
 * The value and storage functions of the library (with a test native that reads the storage's
 * check of the settings in memory): reads and writes by id, sub-indexes
 * of raw blocks, sign extension, counts cut to the arrays, the settings exported, changed and
 * imported again, and the imported settings kept by the storage's check of the settings in memory.
 */
public final class ValuesTest {
    private ValuesTest() {}

    /** The failures the storage's check of the settings in memory counted so far. */
    static native int nativeRamCheckFailures();

    static int word(int id, int subIndex) {
        return id | subIndex << 16;
    }

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        Controller controller = new Controller(HostSettings.defaults()
                .withDataDirectory(TestFiles.freshDataDirectory()).withArticleNumber(10387739));
        Check.equal(0, controller.nativeRun(), "the controller starts");
        ValueNames names = ValueNames.load();
        Check.equal(10387739, controller.getValues(new int[] {names.byName("Bios_CustomizationId").id})[0],
                "the edition took the host's article number through Stage2");
        Check.atLeast(16000, names.size(), "the jar lists the value names");
        final int bedienercode = names.byName("Bedienercode").id;
        final int statusLink = names.byName("StatusMenuVerknuepfung").id;  // signed 8-bit
        final int equipment = names.byName("Rc1_Bestueckung1").id;         // unsigned 16-bit
        final int mac = names.byName("Netzwerk_MacAdresse").id;            // raw block of 32 bytes
        Check.equal(71, bedienercode, "names lead to ids");
        Check.equal(32, names.byId(mac).blockLength(), "the listing knows the raw block's length");

        // Reads and writes by id, and the sign of 8- and 16-bit values.
        controller.setValues(new int[] {bedienercode, statusLink, equipment}, new int[] {-5, 0x1FD, 60000});
        int[] read = controller.getValues(new int[] {bedienercode, statusLink, equipment, word(bedienercode, 1)});
        Check.equal(-5, read[0], "a 16-bit signed value reads sign-extended");
        Check.equal(-3, read[1], "an 8-bit signed value keeps its low byte and reads sign-extended");
        Check.equal(60000, read[2], "a 16-bit unsigned value reads as it is");
        Check.equal(0, read[3], "a sub-index on a plain value leaves the slot");

        // A raw block: the word of sub-index 7 is its last, sub-index 8 lies past it.
        controller.setValues(new int[] {word(mac, 7), word(mac, 8)}, new int[] {0x11223344, 99});
        int[] words = {0, 0x7777};
        controller.nativeGetValuesById(2, new int[] {word(mac, 7), word(mac, 8)}, words);
        Check.equal(0x11223344, words[0], "sub-index 7 reads the last 4 bytes of a 32-byte block");
        Check.equal(0x7777, words[1], "sub-index 8 leaves the slot as it was");

        // Counts are cut to the arrays; 0, negative counts and null arrays do nothing.
        int[] one = {12345};
        controller.nativeGetValuesById(100, new int[] {bedienercode, statusLink}, one);
        Check.equal(-5, one[0], "a count above the arrays reads what fits");
        int[] untouched = {7, 7};
        controller.nativeGetValuesById(0, new int[] {bedienercode, statusLink}, untouched);
        controller.nativeGetValuesById(-3, new int[] {bedienercode, statusLink}, untouched);
        controller.nativeGetValuesById(2, null, untouched);
        controller.nativeGetValuesById(2, new int[] {bedienercode}, null);
        controller.nativeSetValuesById(5, new int[] {bedienercode}, null);
        controller.nativeSetValuesById(Integer.MAX_VALUE, new int[] {bedienercode}, new int[] {-6, 99});
        Check.that(Arrays.equals(new int[] {7, 7}, untouched), "counts of 0 or less and null arrays change nothing");
        Check.equal(-6, controller.getValues(new int[] {bedienercode})[0], "a huge count writes what fits");

        // Export: whole 512-byte buffers, only as many as fit.
        controller.setValues(new int[] {bedienercode}, new int[] {2468});
        byte[] exported = controller.exportSettings();
        Check.that(exported.length > 512 && exported.length % 512 == 0, "the export is whole settings buffers: "
                + exported.length);
        Check.that(exported[0] == 0 && exported[2] == 1 && exported[4] == 3 && exported[8] == (byte) 0xBF,
                "each begins with the header record and the map");
        byte[] small = new byte[1100];
        Check.equal(1024, controller.nativeStorageToBuffer(0, small), "a small array gets the whole buffers that fit");
        Check.that(Arrays.equals(Arrays.copyOf(exported, 1024), Arrays.copyOf(small, 1024)), "and the same bytes");
        Check.equal(0, controller.nativeStorageToBuffer(0, new byte[511]), "no buffer fits 511 bytes");
        Check.equal(0, controller.nativeStorageToBuffer(0, null), "a null array gets nothing");

        // Change, import: the value comes back.
        controller.setValues(new int[] {bedienercode}, new int[] {1111});
        controller.importSettings(exported);
        Check.equal(2468, controller.getValues(new int[] {bedienercode})[0], "the import brings the exported value back");

        // A buffer that is no settings buffer is refused and changes nothing.
        controller.setValues(new int[] {bedienercode}, new int[] {1357});
        byte[] broken = exported.clone();
        broken[512 + 6] ^= 1;
        boolean refused = false;
        try {
            controller.importSettings(broken);
        } catch (IllegalArgumentException e) {
            refused = true;
        }
        Check.that(refused, "a damaged buffer is refused");
        Check.equal(1357, controller.getValues(new int[] {bedienercode})[0], "and the settings stay as they were");
        controller.nativeBufferToStorage(0, broken);
        controller.nativeBufferToStorage(-1, broken);
        controller.nativeBufferToStorage(100, null);
        Check.equal(1357, controller.getValues(new int[] {bedienercode})[0], "empty and null imports do nothing");

        // The length is cut to the array.
        controller.nativeBufferToStorage(exported.length * 4, exported);
        Check.equal(2468, controller.getValues(new int[] {bedienercode})[0], "a length above the array reads the array");

        // The storage checks the settings in memory every second and takes a block that stays
        // damaged for about twenty seconds from storage: the imported block passes the checks
        // of the next seconds, so it is never taken back.
        final int operatingSeconds = names.byName("Betriebssekunden").id;
        int failures = nativeRamCheckFailures();
        int since = controller.getValues(new int[] {operatingSeconds})[0];
        Check.that(Check.eventually(10_000, () -> controller.getValues(new int[] {operatingSeconds})[0] >= since + 3),
                "the controller ran three seconds since the import");
        Check.equal(failures, nativeRamCheckFailures(), "the checks of the settings in memory found the import whole");
        Check.equal(2468, controller.getValues(new int[] {bedienercode})[0],
                "the imported value survives the check of the settings in memory");
        Check.finish();
    }
}
