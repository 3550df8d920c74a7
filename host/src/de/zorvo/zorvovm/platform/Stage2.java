package de.zorvo.zorvovm.platform;

/** The device's identity: its article number, a setting of the host. */
public class Stage2 extends PlatformComponent {
    public Stage2() {
        super();
    }

    /** The article number the controller derives its edition from. */
    public int Stage2_GetMagicNumber() {
        return settings().getArticleNumber();
    }
}
