; Writes a SYSTEM tape through the ROM's own cassette routines, as a tape-copy program
; does: the name record, the memory named by the table below in load blocks of up to 256
; bytes each with its checksum, and the transfer record. The same entry points serve the
; Model I Level II and the Model III (at the speed its Cass? question chose).
;
;   table: name (6 bytes), entry address (2), number of regions (1),
;          then per region its start address (2) and length (2, not 0);
;   it follows the code (system_tape.mjs puts it there)

casson  equ 0212h               ; select the cassette (A = 0) and start its motor
leader  equ 0287h               ; write the leader and the sync byte
putbyte equ 0264h               ; write A
cassoff equ 01f8h               ; stop the motor

        org 7e00h
start:  di
        xor a
        call casson
        call leader
        ld a,55h                ; a SYSTEM tape's header byte
        call putbyte
        ld ix,table
        ld b,6
name:   ld a,(ix+0)
        call putbyte
        inc ix
        djnz name
        ld l,(ix+0)
        ld h,(ix+1)
        push hl                 ; the entry address, for the transfer record
        ld a,(ix+2)
        ld (regions),a
        ld de,3
        add ix,de
region: ld l,(ix+0)
        ld h,(ix+1)             ; hl: where the region starts
        ld e,(ix+2)
        ld d,(ix+3)             ; de: the bytes still to write
        ld bc,4
        add ix,bc
block:  ld b,0                  ; a block of 256 bytes has the count 0
        ld a,d
        or a
        jr nz,full
        ld b,e
full:   ld a,3ch
        call putbyte
        ld a,b
        call putbyte
        ld a,l
        call putbyte
        ld a,h
        call putbyte
        ld a,l
        add a,h
        ld c,a                  ; the checksum: the address bytes and the data, mod 256
data:   ld a,(hl)
        call putbyte
        ld a,(hl)
        add a,c
        ld c,a
        inc hl
        dec de
        djnz data
        ld a,c
        call putbyte
        ld a,d
        or e
        jr nz,block
        ld a,(regions)
        dec a
        ld (regions),a
        jr nz,region
        ld a,78h
        call putbyte
        pop hl
        ld a,l
        call putbyte
        ld a,h
        call putbyte
        call cassoff
done:   jr done

regions: defb 0
table:
        end start
