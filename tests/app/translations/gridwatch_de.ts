<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A translation of two texts, for the test that the program loads translations by locale. -->
<TS version="2.1" language="de_DE">
<context>
    <name>gw::CommandLine</name>
    <message>
        <source>show this help and exit</source>
        <translation>diese Hilfe zeigen und beenden</translation>
    </message>
</context>
<context>
    <name>gw::OpenError</name>
    <message>
        <source>Camera does not answer</source>
        <translation>Kamera antwortet nicht</translation>
    </message>
</context>
</TS>
