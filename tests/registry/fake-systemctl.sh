#!/bin/sh
# Plays the security client service for the tests, in place of systemctl (QEL_SYSTEMCTL).
# Its state lives in the folder $FAKE_SYSTEMCTL_STATE:
#   state         the unit's ActiveState: active, activating, deactivating or inactive
#   stop-queries  how many status queries a stopping unit still answers "deactivating" ("never": it
#                 never stops)
#   start-queries the same for a starting unit and "activating"
#   fail-<verb>   makes stop, start or query (is-active, show) fail
#   calls         each verb handled, one a line
set -u
dir=${FAKE_SYSTEMCTL_STATE:?}

command=
value_only=false
for arg in "$@"; do
    case $arg in
        --value) value_only=true ;;
        stop | start | is-active | show) [ -z "$command" ] && command=$arg ;;
    esac
done
verb=$command
case $command in
    is-active | show) verb=query ;;
    "") echo "fake-systemctl: unsupported arguments: $*" >&2; exit 1 ;;
esac

echo "$verb" >> "$dir/calls"
[ -e "$dir/fail-$verb" ] && exit 1

state=$(cat "$dir/state")
case $verb in
    stop) echo deactivating > "$dir/state" ;;
    start) echo activating > "$dir/state" ;;
    query)
        case $state in
            deactivating) counter=stop-queries; settled=inactive ;;
            activating) counter=start-queries; settled=active ;;
            *) counter= ;;
        esac
        if [ -n "$counter" ]; then
            left=$(cat "$dir/$counter")
            if [ "$left" = 0 ]; then
                state=$settled
                echo "$state" > "$dir/state"
            elif [ "$left" != never ]; then
                echo $((left - 1)) > "$dir/$counter"
            fi
        fi
        if [ "$command" = show ] && [ "$value_only" = false ]; then
            echo "ActiveState=$state"
        else
            echo "$state"
        fi
        if [ "$command" = is-active ] && [ "$state" != active ]; then
            exit 3
        fi
        ;;
esac
exit 0
