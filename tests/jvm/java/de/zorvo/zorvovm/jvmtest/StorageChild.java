package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.HostSettings;

import java.nio.file.Paths;

/**
 * Runs in a child JVM of {@link StorageRestartTest} on the data directory it is given, with the
 * settings storage over the host's storage files. "set N" loads the settings, saves the counter N
 * in both settings blocks and ends at once; "stream N" saves N, N+1, ... and prints each save
 * once it is complete, until it is killed. Each prints what it loaded first.
 */
public final class StorageChild {
    private StorageChild() {}

    static native int nativeBoot();

    static native int nativeCounter(int block);

    static native int nativeSetCounter(int value);

    static native int nativeSeconds(int count);

    static void save(int value) {
        Check.equal(0, nativeSetCounter(value), "the counter is set");
        // The block-1 save comes four seconds after the request, block 2 five.
        Check.equal(0, nativeSeconds(6), "the seconds run without a storage error");
        System.out.println("saved " + value);
        System.out.flush();
    }

    public static void main(String[] args) {
        System.load(Check.library());
        ComponentsController controller =
                new ComponentsController(HostSettings.defaults().withDataDirectory(Paths.get(args[1])));
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts");
        int mask = nativeBoot();
        System.out.println("loaded mask " + mask + " block1 " + nativeCounter(1) + " block2 " + nativeCounter(2));
        System.out.flush();
        if (args[0].equals("set")) {
            save(Integer.parseInt(args[2]));
        } else if (args[0].equals("stream")) {
            for (int value = Integer.parseInt(args[2]); ; value++) {
                save(value);
            }
        }
        Runtime.getRuntime().halt(0);
    }
}
