#!/usr/bin/python3
"""A small Secret Service (org.freedesktop.secrets) on the session bus, for tests.

Modes:
  open         an unlocked default keyring that stores and gives items
  locked       a default keyring that is locked and holds one locked item of the program, which
               a search finds as gnome-keyring finds it; unlocking needs a prompt
  earlier      an unlocked default keyring holding the program's key under a schema name of its
               own, as another version may have stored it
  lockedempty  a default keyring that is locked and holds nothing of the program (its key was
               kept in a keyring that is gone); unlocking needs a prompt
  nodefault    no keyring at all; making one needs a prompt
  hang         never answers OpenSession
A prompt never completes, as one the user leaves open. Every call is appended to the log file
(one method name a line), so that a test can count them.
"""

import argparse
import base64
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.secrets'
SERVICE_PATH = '/org/freedesktop/secrets'
COLLECTION_PATH = SERVICE_PATH + '/collection/login'
ALIAS_PATH = SERVICE_PATH + '/aliases/default'
SESSION_PATH = SERVICE_PATH + '/session/s1'
PROMPT_PATH = SERVICE_PATH + '/prompt/p1'
SERVICE_IFACE = 'org.freedesktop.Secret.Service'
COLLECTION_IFACE = 'org.freedesktop.Secret.Collection'
ITEM_IFACE = 'org.freedesktop.Secret.Item'
PROMPT_IFACE = 'org.freedesktop.Secret.Prompt'
PROPERTIES_IFACE = 'org.freedesktop.DBus.Properties'


def error(name, text=''):
    return dbus.exceptions.DBusException(text, name=name)


class Log:
    def __init__(self, path):
        self.path = path

    def __call__(self, method):
        with open(self.path, 'a') as out:
            out.write(method + '\n')


class WithProperties(dbus.service.Object):
    interface = ''

    def properties(self):
        return {}

    @dbus.service.method(PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return self.properties() if interface in ('', self.interface) else {}

    @dbus.service.method(PROPERTIES_IFACE, in_signature='ssv')
    def Set(self, interface, name, value):
        pass


class Item(WithProperties):
    interface = ITEM_IFACE

    def __init__(self, bus, path, collection, label, attributes, secret):
        super().__init__(bus, path)
        self.path = path
        self.collection = collection
        self.label = label
        self.attributes = dict(attributes)
        self.secret = bytes(secret)

    def properties(self):
        return {'Locked': dbus.Boolean(self.collection.locked),
                'Attributes': dbus.Dictionary(self.attributes, signature='ss'),
                'Label': dbus.String(self.label),
                'Created': dbus.UInt64(0), 'Modified': dbus.UInt64(0)}

    def matches(self, attributes):
        known = self.attributes
        if self.collection.locked:
            # As gnome-keyring with a keyring read from disk and not unlocked yet: the schema
            # name of its items matches no search, their other attributes do.
            known = {k: v for k, v in known.items() if k != 'xdg:schema'}
        return all(known.get(k) == v for k, v in attributes.items())

    def secret_struct(self):
        return dbus.Struct((dbus.ObjectPath(SESSION_PATH), dbus.ByteArray(b''), dbus.ByteArray(self.secret),
                            dbus.String('text/plain')), signature='oayays')

    @dbus.service.method(ITEM_IFACE, in_signature='o', out_signature='(oayays)')
    def GetSecret(self, session):
        self.collection.log('GetSecret')
        if self.collection.locked:
            raise error('org.freedesktop.Secret.Error.IsLocked')
        return self.secret_struct()


class Collection(WithProperties):
    interface = COLLECTION_IFACE

    def __init__(self, bus, path, log, locked):
        super().__init__(bus, path)
        self.bus = bus
        self.path = path
        self.log = log
        self.locked = locked
        self.items = []

    def properties(self):
        return {'Items': dbus.Array([dbus.ObjectPath(i.path) for i in self.items], signature='o'),
                'Label': dbus.String('Login'), 'Locked': dbus.Boolean(self.locked),
                'Created': dbus.UInt64(0), 'Modified': dbus.UInt64(0)}

    def create_item(self, properties, secret, replace):
        self.log('CreateItem')
        if self.locked:
            raise error('org.freedesktop.Secret.Error.IsLocked')
        attributes = dict(properties.get(ITEM_IFACE + '.Attributes', {}))
        label = str(properties.get(ITEM_IFACE + '.Label', ''))
        if replace:
            for item in [i for i in self.items if i.attributes == attributes]:
                self.items.remove(item)
                item.remove_from_connection()
        path = '%s/i%d_%d' % (self.path, len(self.items) + 1, int(time.monotonic() * 1000))
        item = Item(self.bus, path, self, label, attributes, secret[2])
        self.items.append(item)
        return dbus.ObjectPath(path), dbus.ObjectPath('/')

    @dbus.service.method(COLLECTION_IFACE, in_signature='a{sv}(oayays)b', out_signature='oo')
    def CreateItem(self, properties, secret, replace):
        return self.create_item(properties, secret, replace)


class Alias(dbus.service.Object):
    """The default alias: the keyring when there is one."""

    def __init__(self, bus, service):
        super().__init__(bus, ALIAS_PATH)
        self.service = service

    @dbus.service.method(COLLECTION_IFACE, in_signature='a{sv}(oayays)b', out_signature='oo')
    def CreateItem(self, properties, secret, replace):
        if self.service.collection is None:
            self.service.log('CreateItem')
            raise error('org.freedesktop.Secret.Error.NoSuchObject')
        return self.service.collection.create_item(properties, secret, replace)


class Prompt(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, PROMPT_PATH)
        self.log = log

    @dbus.service.method(PROMPT_IFACE, in_signature='s')
    def Prompt(self, window_id):
        # The desktop shows its dialog; nobody answers it.
        self.log('Prompt')

    @dbus.service.method(PROMPT_IFACE)
    def Dismiss(self):
        self.log('Dismiss')

    @dbus.service.signal(PROMPT_IFACE, signature='bv')
    def Completed(self, dismissed, result):
        pass


class Service(WithProperties):
    interface = SERVICE_IFACE

    def __init__(self, bus, mode, log):
        super().__init__(bus, SERVICE_PATH)
        self.mode = mode
        self.log = log
        self.collection = None
        if mode in ('open', 'earlier', 'locked', 'lockedempty'):
            self.collection = Collection(bus, COLLECTION_PATH, log, mode in ('locked', 'lockedempty'))
        if mode in ('locked', 'earlier'):
            schema = 'org.quelto.Gullyvane.SettingsKey' if mode == 'locked' else 'org.quelto.Gullyvane.Key'
            attributes = {'application': 'Gullyvane', 'purpose': 'settings-key', 'xdg:schema': schema}
            # The key the suite seals its values with: 32 times 'k', in Base64.
            self.collection.items.append(Item(bus, COLLECTION_PATH + '/i0', self.collection, 'Gullyvane settings key',
                                              attributes, base64.b64encode(b'k' * 32)))
        self.alias = Alias(bus, self)
        self.prompt = Prompt(bus, log)
        self.held = []

    def properties(self):
        paths = [dbus.ObjectPath(self.collection.path)] if self.collection else []
        return {'Collections': dbus.Array(paths, signature='o')}

    def all_items(self):
        return self.collection.items if self.collection else []

    @dbus.service.method(SERVICE_IFACE, in_signature='sv', out_signature='vo',
                         async_callbacks=('reply', 'fail'))
    def OpenSession(self, algorithm, argument, reply, fail):
        self.log('OpenSession')
        if self.mode == 'hang':
            self.held.append((reply, fail))
            return
        if algorithm != 'plain':
            fail(error('org.freedesktop.DBus.Error.NotSupported'))
            return
        reply(dbus.String('', variant_level=1), dbus.ObjectPath(SESSION_PATH))

    @dbus.service.method(SERVICE_IFACE, in_signature='s', out_signature='o')
    def ReadAlias(self, name):
        self.log('ReadAlias')
        if name == 'default' and self.collection:
            return dbus.ObjectPath(self.collection.path)
        return dbus.ObjectPath('/')

    @dbus.service.method(SERVICE_IFACE, in_signature='a{sv}s', out_signature='oo')
    def CreateCollection(self, properties, alias):
        self.log('CreateCollection')
        return dbus.ObjectPath('/'), dbus.ObjectPath(PROMPT_PATH)

    @dbus.service.method(SERVICE_IFACE, in_signature='ao', out_signature='aoo')
    def Unlock(self, objects):
        self.log('Unlock')
        if self.collection and self.collection.locked:
            return dbus.Array([], signature='o'), dbus.ObjectPath(PROMPT_PATH)
        return dbus.Array(objects, signature='o'), dbus.ObjectPath('/')

    @dbus.service.method(SERVICE_IFACE, in_signature='a{ss}', out_signature='aoao')
    def SearchItems(self, attributes):
        self.log('SearchItems')
        found = [i for i in self.all_items() if i.matches(attributes)]
        unlocked = [dbus.ObjectPath(i.path) for i in found if not self.collection.locked]
        locked = [dbus.ObjectPath(i.path) for i in found if self.collection.locked]
        return dbus.Array(unlocked, signature='o'), dbus.Array(locked, signature='o')

    @dbus.service.method(SERVICE_IFACE, in_signature='aoo', out_signature='a{o(oayays)}')
    def GetSecrets(self, items, session):
        self.log('GetSecrets')
        secrets = {}
        for item in self.all_items():
            if item.path in items and not self.collection.locked:
                secrets[dbus.ObjectPath(item.path)] = item.secret_struct()
        return dbus.Dictionary(secrets, signature='o(oayays)')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--mode', required=True,
                        choices=['open', 'earlier', 'locked', 'lockedempty', 'nodefault', 'hang'])
    parser.add_argument('--log', required=True)
    options = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus, options.mode, Log(options.log))
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del name, service


if __name__ == '__main__':
    main()
